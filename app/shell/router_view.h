#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace kestrel {

namespace router {
class Router;
struct RouterEntry;
}

// Shows the router's current page: the matched route's screen inside the frames of its shell
// routes, or the router's error page. Covered pages stay alive under the current one, so they keep
// their state until they are popped. Back (Esc, Alt+Left, the mouse's back button) pops.
class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(router::Router &router, QWidget *parent = nullptr);

    router::Router &router() const { return m_router; }
    QWidget *currentPage() const;

    // Where the error page's "Go home" leads; the redirect takes it on from there.
    void setHomeLocation(const QString &location) { m_homeLocation = location; }

    // One back request: pops when the router can, otherwise reports it as unhandled.
    void handleBack();

    // The router of the view that shows the widget; null outside any view. Screens navigate with it.
    static router::Router *routerFor(const QWidget *widget);

Q_SIGNALS:
    // Back on the first page: nothing left to pop.
    void backUnhandled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void sync();
    QWidget *buildPage(const router::RouterEntry &entry);

    router::Router &m_router;
    QStackedLayout *m_stack;
    QHash<quint64, QPointer<QWidget>> m_pages;
    QString m_homeLocation = QStringLiteral("/");
};

} // namespace kestrel
