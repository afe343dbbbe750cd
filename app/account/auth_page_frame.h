#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrel {

class KtIconButton;
class KtRefreshAction;

// The frame every account screen is built on: the preset's page background, a transparent title
// bar, and one scrollable column of at most `maxColumnWidth` centred on the page.
class AuthPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit AuthPageFrame(int maxColumnWidth, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    QWidget *columnWidget() const { return m_columnWidget; }
    void setColumnMargins(int side);
    // A part of the column that takes turns with another (a form, then its outcome). Returns its own
    // zero-margin column; the screen shows or hides that column's widget.
    QVBoxLayout *addView();

    KtIconButton *addBackButton(const QString &icon, std::function<void()> action);
    // The title bar's refresh: runs the route rules again for the current location.
    KtRefreshAction *addRefreshAction();
    void setTitleBarVisible(bool visible);

    // Goes to `location` through the router that shows this frame.
    void navigate(const QString &location) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_titleBar;
    QHBoxLayout *m_titleRow;
    QWidget *m_columnWidget;
    QVBoxLayout *m_column;
};

} // namespace kestrel
