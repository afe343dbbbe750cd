/*
 * Works out the next number of a document series by reading the newest numbers already stored and
 * adding one to the highest. A call to next finds the company, builds the series base from prefix
 * and year and hands over to nextWithBase, which queries the table, filters the rows by base and
 * composes the answer. Nothing is reserved or kept between calls, so two callers asking at the
 * same moment can get the same number.
 */
#include "app/sales/document_numbering.h"

#include "app/core/clock.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace kestrel {

const QRegularExpression &DocumentNumbering::numberSuffixPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+)$"));
    return pattern;
}

QString DocumentNumbering::baseFor(const QString &prefix)
{
    const int year = Clock::now().toTimeZone(Clock::localZone()).date().year();
    return prefix.trimmed() + QString::number(year) + QLatin1Char('-');
}

QString DocumentNumbering::fallbackNumber(const QString &prefix)
{
    return compose(baseFor(prefix), 1);
}

QString DocumentNumbering::baseOf(const QString &number)
{
    const QString trimmed = number.trimmed();
    const QRegularExpressionMatch match = numberSuffixPattern().match(trimmed);
    // The cut falls where the digit run starts: "INV-2030-0042" gives "INV-2030-". A text without
    // trailing digits is its own base.
    return match.hasMatch() ? trimmed.left(match.capturedStart(1)) : trimmed;
}

qint64 DocumentNumbering::highestSuffix(const QStringList &numbers, const QString &base)
{
    qint64 highest = 0;
    for (const QString &number : numbers) {
        const QString trimmed = number.trimmed();
        if (!trimmed.startsWith(base))
            continue;
        const QRegularExpressionMatch match = numberSuffixPattern().match(trimmed);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 value = match.captured(1).toLongLong(&ok);
        // A digit run too long for qint64 fails the conversion and is passed over.
        if (ok)
            highest = std::max(highest, value);
    }
    return highest;
}

QString DocumentNumbering::compose(const QString &base, qint64 sequence)
{
    // Four is a minimum width: 7 becomes "0007", while 12345 keeps its five digits.
    return base + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

QCoro::Task<QString> DocumentNumbering::next(QString table, QString column, QString prefix)
{
    const std::optional<QString> companyId = co_await SupabaseService::getOrCreateCompanyId();
    if (!companyId)
        co_return fallbackNumber(prefix);
    co_return co_await nextWithBase(*companyId, table, column, baseFor(prefix));
}

QCoro::Task<QString> DocumentNumbering::nextWithBase(QString companyId, QString table, QString column, QString base)
{
    supabase::SupabaseClient *client = co_await SupabaseService::getClient();
    const supabase::PostgrestResponse response = co_await client->from(table)
                                                     .select(column)
                                                     .eq(QStringLiteral("company_id"), companyId)
                                                     .order(QStringLiteral("created_at"), false)
                                                     .limit(kRowsSearched)
                                                     .execute();
    QStringList numbers;
    for (const QJsonValue &row : response.rows())
        numbers.append(row.toObject().value(column).toString());
    // With no matching row the highest is 0, so the series starts at 0001.
    co_return compose(base, highestSuffix(numbers, base) + 1);
}

} // namespace kestrel
