#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kestrel {

class KtRefreshAction;

// The frame of the finance screens (expenses, funds): a title bar (optional back arrow, title, actions at the far
// end) over a scrolling column that stays readable on a wide window. Navigation goes through the
// router of the view that shows the page.
class FinancePage : public QWidget {
    Q_OBJECT
public:
    enum class Body { Scrolling, Fixed }; // Fixed: the page's own list view scrolls
    explicit FinancePage(const QString &title, Body body = Body::Scrolling, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

protected:
    QVBoxLayout *column() const { return m_column; }
    void addBackButton(const QString &location);
    // F5 runs the same refresh as the button.
    KtRefreshAction *addRefreshAction(std::function<QCoro::Task<>()> refresh);
    void addTitleWidget(QWidget *widget);
    void navigate(const QString &location) const;
    void showMessage(const QString &text, bool error = false) const;
    // The colour at the given opacity, for a style sheet: the tinted notices and their borders.
    static QString tint(const QColor &colour, double alpha);

    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_titleRow;
    QLabel *m_title;
    QVBoxLayout *m_column;
};

} // namespace kestrel
