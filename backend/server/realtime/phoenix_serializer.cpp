/*
 * Converts between channel messages and the two JSON frame layouts, so that the rest of the server
 * sees one message struct. The version is fixed when the serializer is made and steers both
 * directions. Decoding picks the five fields out of an object or an array and sends both through
 * the same checks, so a message is accepted on equal terms in either layout.
 */
#include "backend/server/realtime/phoenix_serializer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kestrel::backend {

namespace {

// Refs are strings or null; a number is accepted as its decimal text, anything else is malformed.
std::optional<QJsonValue> refValue(const QJsonValue &value)
{
    // Undefined covers a key missing from a 1.0.0 object, so such a frame may leave out join_ref
    // or ref.
    if (value.isNull() || value.isUndefined())
        return QJsonValue(QJsonValue::Null);
    if (value.isString())
        return value;
    // The number 7 becomes the string "7", and that string is what a reply carries back.
    if (value.isDouble())
        return QJsonValue(QString::number(value.toInteger()));
    return std::nullopt;
}

std::optional<PhoenixMessage> makeMessage(const QJsonValue &joinRef, const QJsonValue &ref, const QJsonValue &topic,
                                          const QJsonValue &event, const QJsonValue &payload)
{
    const auto join = refValue(joinRef);
    const auto own = refValue(ref);
    if (!join || !own || !topic.isString() || !event.isString())
        return std::nullopt;
    // A missing or null payload passes and becomes an empty object through toObject() below; an
    // array or a plain value is refused.
    if (!payload.isObject() && !payload.isNull() && !payload.isUndefined())
        return std::nullopt;
    return PhoenixMessage{*join, *own, topic.toString(), event.toString(), payload.toObject()};
}

} // namespace

std::optional<PhoenixSerializer> PhoenixSerializer::forVsn(const QString &vsn)
{
    // Versions are matched as exact text, so "2.0" gets nullopt just like an unknown one.
    if (vsn.isEmpty() || vsn == QLatin1String("1.0.0"))
        return PhoenixSerializer(Version::V1);
    if (vsn == QLatin1String("2.0.0"))
        return PhoenixSerializer(Version::V2);
    return std::nullopt;
}

std::optional<PhoenixMessage> PhoenixSerializer::decode(const QByteArray &text) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (m_version == Version::V2) {
        // The size is checked first because the fields are then read by fixed position.
        if (!document.isArray() || document.array().size() != 5)
            return std::nullopt;
        const QJsonArray parts = document.array();
        return makeMessage(parts[0], parts[1], parts[2], parts[3], parts[4]);
    }
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return makeMessage(object.value(QStringLiteral("join_ref")), object.value(QStringLiteral("ref")),
                       object.value(QStringLiteral("topic")), object.value(QStringLiteral("event")),
                       object.value(QStringLiteral("payload")));
}

QByteArray PhoenixSerializer::encode(const PhoenixMessage &message) const
{
    if (m_version == Version::V2) {
        // Position alone gives each element its meaning here, so this order must match the indexes
        // used in decode.
        const QJsonArray parts{message.joinRef, message.ref, message.topic, message.event, message.payload};
        return QJsonDocument(parts).toJson(QJsonDocument::Compact);
    }
    const QJsonObject object{{QStringLiteral("topic"), message.topic},
                             {QStringLiteral("event"), message.event},
                             {QStringLiteral("payload"), message.payload},
                             {QStringLiteral("ref"), message.ref},
                             {QStringLiteral("join_ref"), message.joinRef}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace kestrel::backend
