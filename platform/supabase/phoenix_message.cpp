/*
 * Maps a message to and from a JSON array by position alone, so encode and decode must keep the
 * same order of elements.
 */
#include "platform/supabase/phoenix_message.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrel::supabase {

QByteArray PhoenixMessage::encode() const
{
    return QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload}).toJson(QJsonDocument::Compact);
}

std::optional<PhoenixMessage> PhoenixMessage::decode(const QByteArray &frame)
{
    const QJsonDocument document = QJsonDocument::fromJson(frame);
    const QJsonArray parts = document.array();
    if (!document.isArray() || parts.size() != 5 || !parts[2].isString() || !parts[3].isString())
        return std::nullopt;
    // "7" and null pass as refs; the number 7 does not.
    const auto isRef = [](const QJsonValue &value) { return value.isNull() || value.isString(); };
    if (!isRef(parts[0]) || !isRef(parts[1]))
        return std::nullopt;
    // A payload that is not an object does not reject the frame; it is read as an empty object.
    return PhoenixMessage{parts[0], parts[1], parts[2].toString(), parts[3].toString(), parts[4].toObject()};
}

} // namespace kestrel::supabase
