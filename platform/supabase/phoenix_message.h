#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrel::supabase {

// One message of the realtime channel protocol, in the array frame format of vsn 2.0.0:
// [join_ref, ref, topic, event, payload]. Refs are decimal strings or null.
struct PhoenixMessage {
    QJsonValue joinRef;
    QJsonValue ref;
    QString topic;
    QString event;
    QJsonObject payload;

    static constexpr const char *kVsn = "2.0.0";

    QByteArray encode() const;
    // Empty for a frame that is not a message of this format.
    static std::optional<PhoenixMessage> decode(const QByteArray &frame);
};

} // namespace kestrel::supabase
