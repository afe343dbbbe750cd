#pragma once

#include "app/home/dashboard/dashboard_figures.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrel {

class KTCard;
class KtIconButton;
class RowKeys;
class ThresholdBar;

// What the body shows: the company's settings it reads, the figures of the last load, the funds
// and the greeting of this moment.
struct DashboardBodyInputs {
    QString companyName;
    bool initialBalanceLocked = false;
    bool vatRegistered = false;
    double funds = 0;
    DashboardFigures figures;
    QString greeting;
    QDate today;
};

// One recent quote or invoice: a bar in the status colour, client and number, the total and the
// status. Hover marks it; a click or Enter opens its list.
class DashboardActivityRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString clientName;
        QString number;
        QString amountText;
        QString statusText;
        QColor statusColour;
    };
    DashboardActivityRow(Content content, std::function<void()> open, QWidget *parent = nullptr);

    void setContent(Content content);
    const Content &content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    static constexpr int kPillHeight = 18;
    // Where the status pill is painted, under the amount.
    QRect pillRect() const;

    Content m_content;
    std::function<void()> m_open;
    QLabel *m_client;
    QLabel *m_number;
    QLabel *m_amount;
};

// The desktop layout of the owner's dashboard: a command bar over the financial, activity and
// companion columns, each scrolling on its own. Narrower bodies put the companion column under the
// activity, then everything in one column. It keeps nothing: every figure comes in through
// setInputs, and its controls only navigate or ask for a reload.
class WindowsDashboardBody : public QWidget {
    Q_OBJECT
public:
    enum class Columns { Three, Two, One };
    static constexpr int kThreeColumnsFrom = 1100;
    static constexpr int kTwoColumnsFrom = 700;
    static constexpr int kCommandBarHeight = 62;
    static constexpr int kFinancialWidth = 390;
    static constexpr int kCompanionWidth = 340;

    explicit WindowsDashboardBody(QWidget *parent = nullptr);

    void setInputs(const DashboardBodyInputs &inputs);
    Columns columns() const { return m_columns; }

    // The rules the rows are drawn with.
    static DashboardActivityRow::Content quoteRow(const QJsonObject &row);
    static DashboardActivityRow::Content invoiceRow(const QJsonObject &row);
    static QColor quoteColour(const QString &status);
    static QColor invoiceColour(const QString &status);
    static QString commandTitle(const QString &greeting, const QString &companyName);
    static QString dateLine(const QDate &day);
    static QString vatValueText(double revenue);

Q_SIGNALS:
    void refreshRequested();
    // Every navigation of the body, just before the router goes there.
    void navigationRequested(const QString &location);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpCommandBar(QVBoxLayout *page);
    void setUpColumns(QVBoxLayout *page);
    void arrange(Columns columns);
    void go(const QString &location);
    QWidget *financialPanel();
    QWidget *activityPanel();
    QWidget *companionPanel();
    KTCard *activitySection(const QString &title, const QString &name, const QString &icon, const QColor &colour,
                            const QString &location, QVBoxLayout *&rows);
    // Reuses the rows there are, adds or drops the difference.
    void fillRows(QVBoxLayout *rows, const QList<DashboardActivityRow::Content> &contents, const QString &location);

    QLabel *m_title;
    QLabel *m_date;
    QLabel *m_badge;
    KtIconButton *m_notifications;
    QList<QScrollArea *> m_scrolls;
    QList<QVBoxLayout *> m_holders;
    QList<QWidget *> m_dividers;
    // The three panels, moved between the columns as the width changes.
    QWidget *m_financialBox;
    QWidget *m_activityBox;
    QWidget *m_companionBox;
    QVBoxLayout *m_financialHolder;
    QVBoxLayout *m_activityHolder;
    QLabel *m_netValue = nullptr;
    QLabel *m_outstandingValue = nullptr;
    QLabel *m_pipelineValue = nullptr;
    QLabel *m_expensesValue = nullptr;
    QLabel *m_clientsValue = nullptr;
    QLabel *m_projectsValue = nullptr;
    QLabel *m_fundsValue = nullptr;
    KTCard *m_vatCard = nullptr;
    ThresholdBar *m_vatBar = nullptr;
    QWidget *m_nudge = nullptr;
    KTCard *m_quotesCard = nullptr;
    KTCard *m_invoicesCard = nullptr;
    QVBoxLayout *m_quoteRows = nullptr;
    QVBoxLayout *m_invoiceRows = nullptr;
    KTCard *m_empty = nullptr;
    RowKeys *m_rowKeys = nullptr;
    Columns m_columns = Columns::Three;
    bool m_arranged = false;
};

} // namespace kestrel
