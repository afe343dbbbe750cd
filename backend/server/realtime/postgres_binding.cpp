/*
 * Validates one subscription entry sent by a client and decides whether a change falls under it.
 * Parsing normalises the event, parses the filter text and derives an id from the entry itself, so
 * no counter or stored state is needed. Matching then compares plain strings and leaves the row
 * filter alone, which makes it a cheap first pass before any database work.
 */
#include "backend/server/realtime/postgres_binding.h"

#include "backend/server/realtime/change_event.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QtEndian>

namespace kestrel::backend {

namespace {

// Stable for the same entry, positive and small enough for any JSON number reader; never 0, which
// the client would take for "no id".
qint64 bindingId(const QJsonObject &entry)
{
    // QJsonObject keeps its keys sorted, so the order in which the client wrote them does not
    // alter the digest.
    const QByteArray digest =
        QCryptographicHash::hash(QJsonDocument(entry).toJson(QJsonDocument::Compact), QCryptographicHash::Sha1);
    // The mask keeps the low 27 bits, so the largest id is 134217727. Leading digest bytes 08 00
    // 00 00 mask to 0 and give id 1.
    const quint32 bits = qFromBigEndian<quint32>(digest.constData()) & 0x07ffffffu;
    return bits == 0 ? 1 : bits;
}

std::optional<QString> optionalText(const QJsonObject &entry, const QString &key, bool *bad)
{
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Only raises the flag, so parse can read all four fields and test once afterwards.
    if (!value.isString())
        *bad = true;
    return value.toString();
}

} // namespace

std::optional<PostgresBinding> PostgresBinding::parse(const QJsonValue &value, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<PostgresBinding> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!value.isObject())
        return fail(QStringLiteral("each postgres_changes entry must be an object"));
    PostgresBinding binding;
    binding.entry = value.toObject();
    bool bad = false;
    const auto event = optionalText(binding.entry, QStringLiteral("event"), &bad);
    const auto schema = optionalText(binding.entry, QStringLiteral("schema"), &bad);
    const auto table = optionalText(binding.entry, QStringLiteral("table"), &bad);
    const auto filter = optionalText(binding.entry, QStringLiteral("filter"), &bad);
    if (bad)
        return fail(QStringLiteral("event, schema, table and filter must be text"));

    // Upper-casing lets "insert" pass the list below and later equal change.type, which covers
    // compares exactly.
    binding.event = event.value_or(QStringLiteral("*")).toUpper();
    static const QStringList events{QStringLiteral("*"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                    QStringLiteral("DELETE")};
    if (!events.contains(binding.event))
        return fail(QStringLiteral("event must be *, INSERT, UPDATE or DELETE"));
    binding.schema = schema.value_or(QString());
    if (binding.schema.isEmpty())
        return fail(QStringLiteral("schema is required"));
    binding.table = table.value_or(QString());
    // An empty filter text counts as no filter and is not handed to the parser.
    if (filter && !filter->isEmpty()) {
        QString reason;
        binding.filter = ChangeFilter::parse(*filter, &reason);
        if (!binding.filter)
            return fail(QStringLiteral("invalid filter \"%1\": %2").arg(*filter, reason));
    }
    binding.id = bindingId(binding.entry);
    return binding;
}

bool PostgresBinding::covers(const ChangeEvent &change) const
{
    // All three parts must match: event "*", schema "public" and an empty table cover an UPDATE on
    // any table in public, but nothing in another schema.
    return (event == QLatin1String("*") || event == change.type) &&
           (schema == QLatin1String("*") || schema == change.schema) &&
           (table.isEmpty() || table == QLatin1String("*") || table == change.table);
}

} // namespace kestrel::backend
