#pragma once

#include "engine/engine_export.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

namespace kestrel::engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// What a method call answers: a value, an error, or "not implemented" for a method nobody handles.
struct KESTREL_ENGINE_EXPORT MethodReply {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodReply success(QVariant value = {});
    static MethodReply error(QString code, QString message, QVariant details = {});
    static MethodReply notImplemented();

    bool isSuccess() const { return kind == Kind::Success; }
};

using MethodHandler = std::function<MethodReply(const MethodCall &call)>;

// Routes method calls by channel name between the host, its plug-ins and the app module.
class KESTREL_ENGINE_EXPORT Messenger {
public:
    void setHandler(const QString &channel, MethodHandler handler);
    void removeHandler(const QString &channel);
    bool hasHandler(const QString &channel) const;

    // A channel with no handler answers "not implemented", as an unknown method does.
    MethodReply invoke(const QString &channel, const MethodCall &call) const;

private:
    std::map<QString, MethodHandler> m_handlers;
};

// One named channel. Calls are answered on the caller's thread: the UI thread owns every channel.
class KESTREL_ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(Messenger &messenger, QString name);
    ~MethodChannel();
    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    const QString &name() const { return m_name; }
    void setMethodCallHandler(MethodHandler handler);
    MethodReply invokeMethod(const QString &method, const QVariant &arguments = {}) const;

private:
    Messenger &m_messenger;
    QString m_name;
};

} // namespace kestrel::engine
