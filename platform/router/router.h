#pragma once

#include "platform/router/route.h"
#include "platform/router/route_match.h"
#include "platform/router/route_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace kestrel::router {

// One page of the location stack: where it is, what matched, or why nothing can be shown there.
struct RouterEntry {
    quint64 id = 0; // unique per router; a view keeps its page while the entry stays on the stack
    RouteState state;
    std::optional<RouteMatch> match;
    QString error; // set when the entry shows the error page instead of a route

    bool failed() const { return !match.has_value(); }
};

// The router: a route table, a stack of locations and an async redirect run before every
// navigation and whenever refresh() is called. The latest navigation wins: one still waiting on
// the redirect when another starts is dropped.
class Router : public QObject {
    Q_OBJECT
public:
    // Answers another location, or none to let the location stand.
    using Redirect = std::function<QCoro::Task<std::optional<QString>>(const QString &location)>;

    struct Options {
        std::vector<Route> routes;
        QString initialLocation = QStringLiteral("/");
        Redirect redirect;
        // Redirects followed for one navigation before it ends as an error page.
        int redirectLimit = 5;
    };

    explicit Router(Options options, QObject *parent = nullptr);
    ~Router() override;

    const std::vector<Route> &routes() const { return m_routes; }
    const QList<RouterEntry> &stack() const { return m_stack; }
    const RouterEntry &current() const { return m_stack.constLast(); }
    QString location() const { return current().state.location; }
    // True when pop() has somewhere to go: a covered page, or the parent of a child route.
    bool canPop() const;

    // Replace the whole stack with the location.
    void go(const QString &location, const QVariant &extra = {});
    // Cover the current page with the location.
    void push(const QString &location, const QVariant &extra = {});
    // Back one page; nothing when canPop() is false.
    void pop();
    // Run the redirect again for the current location.
    void refresh();

    // The same navigations, awaitable: done once the new stack is in place (or the navigation was
    // superseded by a later one).
    QCoro::Task<> goAsync(QString location, QVariant extra = {});
    QCoro::Task<> pushAsync(QString location, QVariant extra = {});
    QCoro::Task<> popAsync();
    QCoro::Task<> refreshAsync();

    // Runs refresh() whenever the sender emits the signal.
    template<typename Sender, typename Signal>
    void refreshOn(const Sender *sender, Signal signal)
    {
        connect(sender, signal, this, &Router::refresh);
    }

Q_SIGNALS:
    // The stack changed; current() is the page to show.
    void changed();
    // A navigation ended on the error page (a redirect loop, a failing redirect).
    void navigationFailed(const QString &error);

private:
    enum class Kind { Go, Push };
    struct Resolved {
        QString location;
        QString error;
    };

    QCoro::Task<std::optional<Resolved>> resolve(QString location, quint64 generation);
    QCoro::Task<> navigate(Kind kind, QString location, QVariant extra);
    RouterEntry makeEntry(const Resolved &resolved, QVariant extra);
    void commit(Kind kind, RouterEntry entry);

    std::vector<Route> m_routes;
    Redirect m_redirect;
    int m_redirectLimit;
    QList<RouterEntry> m_stack;
    quint64 m_nextId = 1;
    quint64 m_generation = 0;
};

} // namespace kestrel::router
