/*
 * Turns the Prefer, Range and Accept headers into one RequestPreferences value, starting from the
 * struct's defaults and changing only what a header asks for. All Prefer headers are read first,
 * then the strict check is made, then Range and Accept are parsed. A malformed Range or a strict
 * violation throws, whereas an Accept without a usable type only clears a flag that the service
 * turns into a 406.
 */
#include "backend/server/rest/request_preferences.h"

#include "backend/server/rest/rest_errors.h"

namespace kestrel::backend::rest {

namespace {

// Tokens are compared exactly, case included. When two tokens set the same preference the later
// one wins, so "count=exact, count=planned" leaves Planned.
void readPrefer(RequestPreferences &prefs, const QString &header)
{
    for (const QString &raw : header.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString token = raw.trimmed();
        if (token.isEmpty())
            continue;
        if (token == QLatin1String("return=minimal"))
            prefs.returning = RequestPreferences::Return::Minimal;
        else if (token == QLatin1String("return=headers-only"))
            prefs.returning = RequestPreferences::Return::HeadersOnly;
        else if (token == QLatin1String("return=representation"))
            prefs.returning = RequestPreferences::Return::Representation;
        else if (token == QLatin1String("count=exact"))
            prefs.count = RequestPreferences::Count::Exact;
        else if (token == QLatin1String("count=planned"))
            prefs.count = RequestPreferences::Count::Planned;
        else if (token == QLatin1String("count=estimated"))
            prefs.count = RequestPreferences::Count::Estimated;
        else if (token == QLatin1String("resolution=merge-duplicates"))
            prefs.resolution = RequestPreferences::Resolution::MergeDuplicates;
        else if (token == QLatin1String("resolution=ignore-duplicates"))
            prefs.resolution = RequestPreferences::Resolution::IgnoreDuplicates;
        else if (token == QLatin1String("missing=default"))
            prefs.missingDefault = true;
        else if (token == QLatin1String("missing=null"))
            prefs.missingDefault = false;
        else if (token == QLatin1String("handling=strict"))
            prefs.strict = true;
        else if (token == QLatin1String("handling=lenient"))
            prefs.strict = false;
        else if (token.startsWith(QLatin1String("max-affected="))) {
            bool ok = false;
            // The prefix has 13 characters, so "max-affected=10" leaves "10". A negative or
            // non-numeric limit is filed as an unknown token and leaves maxAffected as it was.
            const qint64 limit = token.mid(13).toLongLong(&ok);
            if (ok && limit >= 0)
                prefs.maxAffected = limit;
            else
                prefs.unknownTokens.append(token);
        } else if (token.startsWith(QLatin1String("tx=")) || token.startsWith(QLatin1String("timezone="))) {
            // Accepted and not honoured, as on a server that does not enable them.
        } else {
            // Only collected here, since handling=strict may still follow in a later token or
            // header.
            prefs.unknownTokens.append(token);
        }
    }
}

void readRange(RequestPreferences &prefs, const QByteArray &header)
{
    QByteArray value = header.trimmed();
    if (value.isEmpty())
        return;
    if (value.startsWith("items="))
        value = value.mid(6);
    // A dash at position 0 is no separator, which makes "-5" malformed. "0-9" gives 0 and 9, and
    // "10-" gives 10 with an open end.
    const qsizetype dash = value.indexOf('-');
    bool firstOk = false;
    const qint64 first = dash > 0 ? value.left(dash).toLongLong(&firstOk) : -1;
    const QByteArray lastText = dash > 0 ? value.mid(dash + 1) : QByteArray();
    // Starts true for an open end, so that a missing last number is not taken for a failed
    // conversion.
    bool lastOk = lastText.isEmpty();
    const qint64 last = lastText.isEmpty() ? -1 : lastText.toLongLong(&lastOk);
    // Both bounds are checked before either field is set. "5-3" is refused here, while "5-5"
    // passes.
    if (!firstOk || !lastOk || first < 0 || (!lastText.isEmpty() && last < first))
        raise(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
              QStringLiteral("The Range header must be first-last with first <= last"));
    prefs.rangeFirst = first;
    if (!lastText.isEmpty())
        prefs.rangeLast = last;
}

void readAccept(RequestPreferences &prefs, const QByteArray &header)
{
    prefs.acceptText = QString::fromUtf8(header).trimmed();
    if (prefs.acceptText.isEmpty())
        return;
    // One usable type is enough: "text/csv, application/json" is acceptable and "text/csv" alone
    // is not. Order and quality values play no part.
    bool anyUsable = false;
    for (const QString &raw : prefs.acceptText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = raw.split(QLatin1Char(';'));
        const QString type = parts.first().trimmed().toLower();
        const bool stripped = parts.mid(1).contains(QStringLiteral("nulls=stripped"));
        if (type == QLatin1String("application/vnd.pgrst.object+json") ||
            type == QLatin1String("application/vnd.pgrst.object")) {
            // The object type takes effect wherever it stands in the list, even beside plain JSON.
            prefs.singular = true;
            prefs.stripNulls = prefs.stripNulls || stripped;
            anyUsable = true;
        } else if (type == QLatin1String("application/json") || type == QLatin1String("*/*") ||
                   type == QLatin1String("application/*") || type == QLatin1String("application/vnd.pgrst.array+json")) {
            prefs.stripNulls = prefs.stripNulls || stripped;
            anyUsable = true;
        }
    }
    prefs.acceptable = anyUsable;
}

} // namespace

RequestPreferences RequestPreferences::read(const ApiRequest &request)
{
    RequestPreferences prefs;
    // Looping over the headers lets several Prefer headers add up in one result.
    for (const auto &[name, value] : request.headers) {
        if (name == "prefer")
            readPrefer(prefs, QString::fromUtf8(value));
    }
    // Waits until all Prefer headers are read, so strict handling also covers tokens that came
    // before it. Under lenient handling unknown tokens are merely kept in the list.
    if (prefs.strict && !prefs.unknownTokens.isEmpty())
        raise(400, QStringLiteral("PGRST122"), QStringLiteral("Invalid preferences given with handling=strict"),
              QStringLiteral("Invalid preferences: %1").arg(prefs.unknownTokens.join(QStringLiteral(", "))));
    readRange(prefs, request.header("range"));
    readAccept(prefs, request.header("accept"));
    return prefs;
}

} // namespace kestrel::backend::rest
