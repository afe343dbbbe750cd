/*
 * Moves an expense between a database row and the struct, and holds the rules that screens share
 * with it: the category keys, the VAT share and the text of a day. Reading runs through
 * JsonFieldReader and throws on a bad row, so a half-filled expense is not returned. A day is
 * written as calendar text in the local zone and read back as local midnight, so a round trip
 * keeps the same day.
 */
#include "app/back_office/expenses/expense.h"

#include "app/core/clock.h"
#include "app/core/json_field_reader.h"

namespace kestrel {

const QStringList &Expense::categories()
{
    static const QStringList keys = {
        QStringLiteral("office"),   QStringLiteral("travel"),   QStringLiteral("utilities"),
        QStringLiteral("salaries"), QStringLiteral("marketing"), QStringLiteral("meals"),
        QStringLiteral("software"), QStringLiteral("equipment"), QStringLiteral("professional"),
        QStringLiteral("other"),
    };
    return keys;
}

QString Expense::categoryLabel(const QString &key)
{
    return key.left(1).toUpper() + key.mid(1);
}

double Expense::vatFor(double amount, bool vatClaimable)
{
    // Multiply first: 230 gives exactly 30.
    return vatClaimable ? 15 * amount / 115 : 0;
}

QString Expense::dayText(const QDateTime &moment)
{
    // The zone change comes before the date is taken: 22:30 UTC on 5 January is already 6 January
    // in a zone two hours ahead.
    return moment.toTimeZone(Clock::localZone()).date().toString(Qt::ISODate);
}

Expense Expense::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    Expense e;
    e.id = in.requiredText(QStringLiteral("id"));
    e.companyId = in.requiredText(QStringLiteral("company_id"));
    e.category = in.requiredText(QStringLiteral("category"));
    e.description = in.requiredText(QStringLiteral("description"));
    // The read below passes 0 as its fallback, so a null amount has to be refused before it.
    if (in.isNull(QStringLiteral("amount")))
        throw JsonTypeError(QStringLiteral("amount is required"));
    e.amount = in.real(QStringLiteral("amount"), 0);
    e.vatClaimable = in.truth(QStringLiteral("vat_claimable"), false);
    e.vatAmount = in.real(QStringLiteral("vat_amount"), 0);
    e.receiptUrl = in.optionalText(QStringLiteral("receipt_url"));
    // Ten characters hold the day, so "2025-01-05T22:00:00Z" gives 2025-01-05 with no zone
    // conversion.
    const QDate day = QDate::fromString(in.requiredText(QStringLiteral("date")).left(10), Qt::ISODate);
    if (!day.isValid())
        throw JsonTypeError(QStringLiteral("date must be a day"));
    e.date = QDateTime(day, QTime(0, 0), Clock::localZone());
    return e;
}

QJsonObject Expense::toRow() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("category"), category},
        {QStringLiteral("description"), description},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("vat_claimable"), vatClaimable},
        {QStringLiteral("vat_amount"), vatAmount},
        {QStringLiteral("date"), dayText(date)},
    };
    if (receiptUrl)
        row.insert(QStringLiteral("receipt_url"), *receiptUrl);
    return row;
}

} // namespace kestrel
