/*
 * Translates a team member between the backend's JSON row and the struct, and derives the initials
 * shown for a name. Reading is strict about the identifying columns and falls back to defaults for
 * others. Writing leaves out the id and empty optionals, so a row written is not a full copy of
 * the row read.
 */
#include "app/back_office/team/team_member.h"

#include "app/core/document_dates.h"
#include "app/core/json_field_reader.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kestrel {

QString TeamMember::initials() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming and splitting on runs of blanks means a name of spaces only yields no words and
    // ends as "?".
    const QStringList words = fullName.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() == 1)
        return words.first().left(1).toUpper();
    // Middle words are skipped: "mary ann lee" gives "ML".
    return (words.first().left(1) + words.last().left(1)).toUpper();
}

TeamMember TeamMember::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // Not kept, but a row without a valid creation time is not a stored member.
    in.requiredTimestamp(QStringLiteral("created_at"));

    // A default-built member supplies the fallbacks, so the defaults for role, access and active
    // state are set only in the struct.
    const TeamMember d;
    TeamMember m;
    m.id = in.requiredText(QStringLiteral("id"));
    m.companyId = in.requiredText(QStringLiteral("company_id"));
    m.fullName = in.requiredText(QStringLiteral("full_name"));
    m.email = in.requiredText(QStringLiteral("email"));
    m.role = in.text(QStringLiteral("role"), d.role);
    m.department = in.optionalText(QStringLiteral("department"));
    m.phone = in.optionalText(QStringLiteral("phone"));
    // The null check keeps "no salary" as an empty optional, apart from a stored salary of 0.
    if (!in.isNull(QStringLiteral("salary")))
        m.salary = in.real(QStringLiteral("salary"), 0);
    m.companionAccess = in.truth(QStringLiteral("companion_access"), d.companionAccess);
    m.companionRef = in.optionalText(QStringLiteral("companion_ref"));
    m.isActive = in.truth(QStringLiteral("is_active"), d.isActive);
    m.joinedAt = DocumentDates::parse(row.value(QStringLiteral("joined_at")));
    // The number is read as a real and cut towards zero, so 15.0 and 15.9 both become 15.
    if (!in.isNull(QStringLiteral("pay_date")))
        m.payDate = static_cast<int>(std::trunc(in.real(QStringLiteral("pay_date"), 0)));
    return m;
}

QJsonObject TeamMember::toRow() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("email"), email},
        {QStringLiteral("role"), role},
        {QStringLiteral("companion_access"), companionAccess},
        {QStringLiteral("is_active"), isActive},
    };
    // From here on an empty optional adds no key at all, so the write carries no null for that
    // column.
    if (department)
        row.insert(QStringLiteral("department"), *department);
    if (phone)
        row.insert(QStringLiteral("phone"), *phone);
    if (salary)
        row.insert(QStringLiteral("salary"), *salary);
    if (companionRef)
        row.insert(QStringLiteral("companion_ref"), *companionRef);
    // Only the date part is written; a time of day held in joinedAt is not sent.
    if (joinedAt)
        row.insert(QStringLiteral("joined_at"), DocumentDates::datePart(*joinedAt));
    if (payDate)
        row.insert(QStringLiteral("pay_date"), *payDate);
    return row;
}

} // namespace kestrel
