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

class KtIconButton;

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
    Content m_content;
    std::function<void()> m_open;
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
    QWidget *financialPanel(const DashboardBodyInputs &inputs);
    QWidget *activityPanel(const DashboardBodyInputs &inputs);
    QWidget *companionPanel();
    QWidget *activitySection(const QString &title, const QString &icon, const QColor &colour, const QString &location,
                             const QList<DashboardActivityRow::Content> &rows);
    void replacePanel(QWidget *&panel, QWidget *next, QVBoxLayout *holder);

    QLabel *m_title;
    QLabel *m_date;
    QLabel *m_badge;
    KtIconButton *m_notifications;
    QList<QScrollArea *> m_scrolls;
    QList<QVBoxLayout *> m_holders;
    QList<QWidget *> m_dividers;
    // The three panels sit in holders of their own, so a new load swaps a panel's contents
    // without moving the columns around.
    QWidget *m_financialBox;
    QWidget *m_activityBox;
    QWidget *m_companionBox;
    QVBoxLayout *m_financialHolder;
    QVBoxLayout *m_activityHolder;
    QWidget *m_financial = nullptr;
    QWidget *m_activity = nullptr;
    Columns m_columns = Columns::Three;
    bool m_arranged = false;
};

} // namespace kestrel
