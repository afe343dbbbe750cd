#pragma once

#include "platform/supabase/client_options.h"
#include "platform/supabase/http_gateway.h"

#include <QCoroTask>
#include <QObject>

namespace kestrel::supabase {

// Placeholder until the functions client lands.
class FunctionsClient : public QObject {
    Q_OBJECT
public:
    FunctionsClient(HttpGateway &gateway, const ClientOptions &options, QObject *parent = nullptr)
        : QObject(parent)
        , m_gateway(gateway)
        , m_options(options)
    {
    }

private:
    HttpGateway &m_gateway;
    const ClientOptions &m_options;
};

} // namespace kestrel::supabase
