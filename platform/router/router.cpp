/*
 * Keeps a stack of pages and changes it only after the redirect has had its say. Each navigation
 * takes a new generation number, resolves its location through the redirect, turns the result into
 * an entry by matching the routes, and commits it. The redirect may suspend, so a later navigation
 * or the router's deletion can come in between; the older navigation then ends without touching
 * the stack. From construction on, the stack holds at least one entry.
 */
#include "platform/router/router.h"

#include "platform/router/route_matcher.h"

#include <QPointer>
#include <QStringList>

#include <exception>

namespace kestrel::router {

namespace {

const QString kArrow = QStringLiteral(" → ");

} // namespace

Router::Router(Options options, QObject *parent)
    : QObject(parent)
    , m_routes(std::move(options.routes))
    , m_redirect(std::move(options.redirect))
    , m_redirectLimit(options.redirectLimit)
{
    // The first page stands at once so a view has something to show; the redirect checks it next.
    m_stack.append(makeEntry(Resolved{options.initialLocation, {}}, {}));
    refresh();
}

Router::~Router() = default;

// A lone page can still be popped when its route has a parent path: "/clients/42/edit" can lead to
// "/clients".
bool Router::canPop() const
{
    return m_stack.size() > 1 || (current().match && !current().match->parentPath.isEmpty());
}

void Router::go(const QString &location, const QVariant &extra)
{
    goAsync(location, extra);
}

void Router::push(const QString &location, const QVariant &extra)
{
    pushAsync(location, extra);
}

void Router::pop()
{
    popAsync();
}

void Router::refresh()
{
    refreshAsync();
}

QCoro::Task<> Router::goAsync(QString location, QVariant extra)
{
    return navigate(Kind::Go, std::move(location), std::move(extra));
}

QCoro::Task<> Router::pushAsync(QString location, QVariant extra)
{
    return navigate(Kind::Push, std::move(location), std::move(extra));
}

QCoro::Task<> Router::popAsync()
{
    if (m_stack.size() == 1) {
        if (canPop())
            co_await navigate(Kind::Go, current().match->parentPath, {});
        co_return;
    }
    QPointer<Router> self(this);
    // A copy, because the stack may change while the redirect runs. The page on top stays in place
    // until the answer is in.
    const RouterEntry covered = m_stack.at(m_stack.size() - 2);
    const quint64 generation = ++m_generation;
    const auto resolved = co_await resolve(covered.state.location, generation);
    if (!resolved || !self)
        co_return;
    // Keeping the covered entry preserves its id and extra data, which a new entry would lose.
    if (resolved->error.isEmpty() && resolved->location == covered.state.location) {
        // The covered page is still allowed: uncover it as it was.
        m_stack.removeLast();
        Q_EMIT changed();
        co_return;
    }
    // The redirect sent the covered location elsewhere or failed, so the result replaces the whole
    // stack.
    commit(Kind::Go, makeEntry(*resolved, {}));
}

QCoro::Task<> Router::refreshAsync()
{
    QPointer<Router> self(this);
    const QString location = this->location();
    const quint64 generation = ++m_generation;
    const auto resolved = co_await resolve(location, generation);
    if (!resolved || !self)
        co_return;
    // An unchanged location leaves the stack alone and emits nothing. Only the top page is checked
    // here; a covered one gets its check when it is popped to.
    if (resolved->error.isEmpty() && resolved->location == location)
        co_return;
    commit(Kind::Go, makeEntry(*resolved, {}));
}

QCoro::Task<> Router::navigate(Kind kind, QString location, QVariant extra)
{
    QPointer<Router> self(this);
    const quint64 generation = ++m_generation;
    const auto resolved = co_await resolve(std::move(location), generation);
    if (!resolved || !self)
        co_return;
    commit(kind, makeEntry(*resolved, std::move(extra)));
}

// Follows redirects until one gives no location or the same one again. Gives none when the
// navigation is outdated, and an error in the result when the redirect throws, loops or exceeds
// the limit. Without a redirect the location passes unchanged.
QCoro::Task<std::optional<Router::Resolved>> Router::resolve(QString location, quint64 generation)
{
    QPointer<Router> self(this);
    // A copy: the router may go while the redirect runs, and the redirect must outlive its call.
    const Redirect redirect = m_redirect;
    const int limit = m_redirectLimit;
    QStringList seen{location};
    while (redirect) {
        std::optional<QString> next;
        QString failure;
        try {
            next = co_await redirect(location);
        } catch (const std::exception &error) {
            failure = QStringLiteral("Redirect failed: %1").arg(QString::fromUtf8(error.what()));
        } catch (...) {
            failure = QStringLiteral("Redirect failed.");
        }
        // The pointer is tested first, since the generation cannot be read from a deleted router.
        if (!self || generation != self->m_generation)
            co_return std::nullopt;
        if (!failure.isEmpty())
            co_return Resolved{location, failure};
        if (!next || *next == location)
            break;
        seen.append(*next);
        if (seen.count(*next) > 1)
            co_return Resolved{*next, QStringLiteral("Redirect loop: %1").arg(seen.join(kArrow))};
        // `seen` also holds the starting location, hence the extra one: a limit of 5 allows five
        // redirects and fails on the sixth.
        if (seen.size() > limit + 1)
            co_return Resolved{*next, QStringLiteral("Too many redirects: %1").arg(seen.join(kArrow))};
        location = *next;
    }
    co_return Resolved{location, {}};
}

RouterEntry Router::makeEntry(const Resolved &resolved, QVariant extra)
{
    RouterEntry entry;
    entry.id = m_nextId++;
    entry.state = RouteState::fromLocation(resolved.location, std::move(extra));
    entry.error = resolved.error;
    // A failed redirect is not matched against the routes, so its entry carries the error and no
    // match.
    if (entry.error.isEmpty()) {
        entry.match = RouteMatcher::match(m_routes, entry.state.path);
        if (entry.match)
            entry.state.pathParameters = entry.match->pathParameters;
        else
            entry.error = QStringLiteral("Page not found: %1").arg(resolved.location);
    }
    return entry;
}

void Router::commit(Kind kind, RouterEntry entry)
{
    // The text is taken before the entry is moved into the stack. Listeners hear of the failure
    // after the change, when the failed page is already on top.
    const QString error = entry.failed() ? entry.error : QString();
    if (kind == Kind::Go)
        m_stack.clear();
    m_stack.append(std::move(entry));
    Q_EMIT changed();
    if (!error.isEmpty())
        Q_EMIT navigationFailed(error);
}

} // namespace kestrel::router
