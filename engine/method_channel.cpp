/*
 * Builds replies and routes calls through one map from channel name to handler. A MethodChannel
 * holds no handler itself: it stores one in the Messenger under its own name and calls through the
 * same map, so the Messenger must outlive it.
 */
#include "engine/method_channel.h"

#include <utility>

namespace kestrel::engine {

MethodReply MethodReply::success(QVariant value)
{
    MethodReply reply;
    reply.kind = Kind::Success;
    reply.value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QString message, QVariant details)
{
    MethodReply reply;
    reply.kind = Kind::Error;
    reply.errorCode = std::move(code);
    reply.errorMessage = std::move(message);
    reply.errorDetails = std::move(details);
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    // A default MethodReply already has the kind NotImplemented.
    return {};
}

void Messenger::setHandler(const QString &channel, MethodHandler handler)
{
    // An empty std::function would throw when called, so setting one unregisters the channel
    // instead.
    if (handler)
        m_handlers[channel] = std::move(handler);
    else
        m_handlers.erase(channel);
}

void Messenger::removeHandler(const QString &channel)
{
    m_handlers.erase(channel);
}

bool Messenger::hasHandler(const QString &channel) const
{
    return m_handlers.contains(channel);
}

MethodReply Messenger::invoke(const QString &channel, const MethodCall &call) const
{
    const auto found = m_handlers.find(channel);
    if (found == m_handlers.end())
        return MethodReply::notImplemented();
    return found->second(call);
}

MethodChannel::MethodChannel(Messenger &messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // A later call by this name then gets notImplemented instead of running a lambda whose
    // captures may be gone.
    m_messenger.removeHandler(m_name);
}

void MethodChannel::setMethodCallHandler(MethodHandler handler)
{
    m_messenger.setHandler(m_name, std::move(handler));
}

MethodReply MethodChannel::invokeMethod(const QString &method, const QVariant &arguments) const
{
    return m_messenger.invoke(m_name, MethodCall{method, arguments});
}

} // namespace kestrel::engine
