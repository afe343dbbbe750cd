#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrel::backend {

// One channel message. Refs are kept as the JSON values the client sent (decimal strings or null) so
// replies echo them exactly.
struct PhoenixMessage {
    QJsonValue joinRef = QJsonValue::Null;
    QJsonValue ref = QJsonValue::Null;
    QString topic;
    QString event;
    QJsonObject payload;
};

// The two frame formats a client picks with `vsn`: 1.0.0 sends JSON objects, 2.0.0 sends JSON arrays
// [join_ref, ref, topic, event, payload].
class PhoenixSerializer {
public:
    enum class Version { V1, V2 };

    explicit PhoenixSerializer(Version version)
        : m_version(version)
    {
    }

    // The serializer a `vsn` query value asks for; absent means 1.0.0, anything unknown is refused.
    static std::optional<PhoenixSerializer> forVsn(const QString &vsn);

    Version version() const { return m_version; }

    // nullopt for a frame that is not a well-formed message of this version.
    std::optional<PhoenixMessage> decode(const QByteArray &text) const;
    QByteArray encode(const PhoenixMessage &message) const;

private:
    Version m_version;
};

} // namespace kestrel::backend
