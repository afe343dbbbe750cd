#pragma once

#include "platform/supabase/auth_client.h"
#include "platform/supabase/http_gateway.h"
#include "platform/supabase/supabase_client.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <memory>

namespace kestrel::secrets {
class CredentialStore;
}

namespace kestrel::test {

struct RecordedAuthEvent {
    supabase::AuthChangeEvent event;
    std::optional<supabase::Session> session;
};

// Keeps every auth-state event of one client, in the order they came.
class AuthEventRecorder : public QObject {
    Q_OBJECT
public:
    explicit AuthEventRecorder(supabase::AuthClient &auth);

    const QList<RecordedAuthEvent> &all() const { return m_events; }
    QList<supabase::AuthChangeEvent> events() const;
    int count(supabase::AuthChangeEvent event) const;
    // Runs the event loop until `event` has come `times` times in all; false when the bound runs out.
    bool waitFor(supabase::AuthChangeEvent event, int times, std::chrono::milliseconds bound);

private:
    QList<RecordedAuthEvent> m_events;
};

// A fresh address for one test's account.
QString uniqueEmail(const QString &tag);

// A client of the given backend with its session kept in `store`.
std::unique_ptr<supabase::SupabaseClient> makeClient(const QString &backendUrl, const QByteArray &anonKey,
                                                     secrets::CredentialStore *store, bool autoRefresh = true);

// A request through the client's gateway, so it carries whatever bearer the client holds now.
supabase::HttpAnswer sendThrough(supabase::SupabaseClient &client, supabase::HttpCall call);

// Runs a task to completion and rethrows what it threw. (QCoro::waitFor alone never returns when
// the task throws: its event loop is left running.)
template<typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr &caught) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
        }(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> value = QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr &caught) -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(inner);
            } catch (...) {
                caught = std::current_exception();
            }
            co_return std::nullopt;
        }(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
}

// Runs a task to completion; the text of the exception it threw, or empty.
template<typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace kestrel::test
