#pragma once

#include "backend/server/core/api_request.h"
#include "backend/server/core/caller.h"
#include "backend/server/realtime/change_event.h"
#include "backend/server/realtime/postgres_binding.h"

#include <QJsonObject>
#include <QJsonValue>

#include <vector>

namespace kestrel::backend {

class PgPool;

// A joined channel as a worker sees it: who listens, and the bindings that cover one change.
struct ChannelView {
    QString topic;
    QJsonValue joinRef;
    Caller caller;
    std::vector<PostgresBinding> bindings;
};

struct ChangeDelivery {
    QString topic;
    QJsonValue joinRef;
    QJsonObject payload; // {ids, data}
};

// Decides, on a worker thread, which channels receive a change: the bindings whose filter the row
// passes, and only when the channel's role may select the row (its row-level security decides).
class ChangeAccess {
public:
    ChangeAccess(PgPool &pool, ApiRequest request);

    std::vector<ChangeDelivery> deliveries(const ChangeEvent &change, const std::vector<ChannelView> &channels);

private:
    bool passesFilter(const ChangeEvent &change, const PostgresBinding &binding);
    bool callerMaySee(const ChangeEvent &change, const Caller &caller);

    PgPool &m_pool;
    ApiRequest m_request;
};

} // namespace kestrel::backend
