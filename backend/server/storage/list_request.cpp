/*
 * Turns the JSON body of a list request into a ListRequest, throwing a StorageError at the first
 * field that does not fit. The body is parsed and searched for NUL characters as a whole before
 * single fields are read. Missing or null fields take their defaults, and keys that are not looked
 * up are ignored.
 */
#include "backend/server/storage/list_request.h"
#include "backend/server/core/nul_text.h"

#include "backend/server/storage/object_name.h"
#include "backend/server/storage/storage_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <limits>

namespace kestrel::backend {

namespace {

// JSON numbers arrive as doubles, so the value is checked as a double first and converted only
// when it is known to fit.
qint64 wholeNumber(const QJsonObject &body, const QString &key, qint64 fallback, qint64 max)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    const double number = value.toDouble(-1);
    // The range tests must come before the cast, because converting a double that does not fit
    // into qint64 is undefined. The cast back finds fractions: 2.5 becomes 2, differs, and is
    // refused, while 10.0 passes.
    if (!value.isDouble() || number < 0 || number > max || number != static_cast<double>(static_cast<qint64>(number)))
        throw StorageError::invalidInput(QStringLiteral("%1 must be a whole number from 0 to %2").arg(key).arg(max));
    return static_cast<qint64>(number);
}

// Other types are refused here because QJsonValue::toString would quietly turn a number into an
// empty string.
QString text(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw StorageError::invalidInput(QStringLiteral("%1 must be a string").arg(key));
    return value.toString();
}

} // namespace

ListRequest ListRequest::fromJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageError::invalidInput(QStringLiteral("the body must be a JSON object"));
    const QJsonObject object = document.object();
    if (holdsNul(QJsonValue(object)))
        throw StorageError::invalidInput(QStringLiteral("a text in the body holds a NUL character"));

    ListRequest request;
    QString prefix = text(object, QStringLiteral("prefix"));
    // Outer slashes are dropped, since ObjectName::problem would refuse them as empty folders.
    // "/a/b//" becomes "a/b" and is stored as "a/b/"; "/" alone becomes empty and means the top
    // level.
    while (prefix.startsWith(QLatin1Char('/')))
        prefix.remove(0, 1);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    if (!prefix.isEmpty()) {
        if (const QString problem = ObjectName::problem(prefix); !problem.isEmpty())
            throw StorageError::invalidInput(QStringLiteral("invalid prefix: %1").arg(problem));
        // The closing slash keeps the match to whole folder names: "photos/" does not begin
        // "photos2/x".
        request.prefix = prefix + QLatin1Char('/');
    }
    request.search = text(object, QStringLiteral("search"));
    if (request.search.size() > ObjectName::kMaxNameBytes)
        throw StorageError::invalidInput(QStringLiteral("search is too long"));
    // Zero is accepted, and a limit above kMaxLimit is an error, not cut down to it.
    request.limit = wholeNumber(object, QStringLiteral("limit"), 100, kMaxLimit);
    request.offset = wholeNumber(object, QStringLiteral("offset"), 0, std::numeric_limits<int>::max());

    const QJsonValue sortBy = object.value(QStringLiteral("sortBy"));
    if (sortBy.isObject()) {
        // A column that is missing or not a string falls back to name; only a string outside the
        // list below is refused. The same holds for order and asc.
        const QString column = sortBy[QStringLiteral("column")].toString(QStringLiteral("name"));
        static const QStringList columns{QStringLiteral("name"), QStringLiteral("updated_at"),
                                         QStringLiteral("created_at"), QStringLiteral("last_accessed_at")};
        // Column names must match exactly, whereas order is put in lower case first, so "DESC" is
        // accepted.
        if (!columns.contains(column))
            throw StorageError::invalidInput(QStringLiteral("sortBy.column must be one of %1").arg(columns.join(QStringLiteral(", "))));
        request.sortColumn = column.toLatin1();
        const QString order = sortBy[QStringLiteral("order")].toString(QStringLiteral("asc")).toLower();
        if (order != QLatin1String("asc") && order != QLatin1String("desc"))
            throw StorageError::invalidInput(QStringLiteral("sortBy.order must be asc or desc"));
        request.descending = order == QLatin1String("desc");
    } else if (!sortBy.isUndefined() && !sortBy.isNull()) {
        throw StorageError::invalidInput(QStringLiteral("sortBy must be an object"));
    }
    return request;
}

} // namespace kestrel::backend
