#pragma once

#include "platform/supabase/http_gateway.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::supabase {

// Named arguments of a remote procedure, kept in the order given.
using RpcParams = QList<QPair<QString, QJsonValue>>;

// Placeholder until the data API builder lands.
class PostgrestFilterBuilder {
public:
    PostgrestFilterBuilder(HttpGateway &gateway, QString path)
        : m_gateway(&gateway)
        , m_path(std::move(path))
    {
    }

private:
    HttpGateway *m_gateway;
    QString m_path;
};

class PostgrestQueryBuilder {
public:
    PostgrestQueryBuilder(HttpGateway &gateway, QString table)
        : m_gateway(&gateway)
        , m_table(std::move(table))
    {
    }

private:
    HttpGateway *m_gateway;
    QString m_table;
};

PostgrestFilterBuilder makeRpcBuilder(HttpGateway &gateway, const QString &function, const RpcParams &params);

} // namespace kestrel::supabase
