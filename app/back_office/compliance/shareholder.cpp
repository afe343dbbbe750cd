/*
 * Converts register entries between backend rows and the Shareholder record, and holds the
 * arithmetic on their percentages. fromRow reads a stored row and toRow builds the columns of a
 * new one. Ownership checks a typed share, sums the entries, tests the sum against 100 and formats
 * it for display.
 */
#include "app/back_office/compliance/shareholder.h"

#include "app/core/amount_parser.h"
#include "app/core/json_field_reader.h"

#include <cmath>

namespace kestrel {

namespace {

void insertIfSet(QJsonObject &row, const QString &key, const std::optional<QString> &value)
{
    if (value)
        row.insert(key, *value);
}

} // namespace

const QString Ownership::kInvalidMessage = QStringLiteral("Ownership % must be a number between 1 and 100");

Shareholder Shareholder::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    // A default-built record supplies the fallbacks, so they are written down only in the struct's
    // initialisers.
    const Shareholder d;
    Shareholder s;
    s.id = in.requiredText(QStringLiteral("id"));
    s.companyId = in.requiredText(QStringLiteral("company_id"));
    s.fullName = in.requiredText(QStringLiteral("full_name"));
    s.idNumber = in.optionalText(QStringLiteral("id_number"));
    // A null percentage stays unset instead of becoming 0, and toRow then leaves the column out.
    if (!in.isNull(QStringLiteral("percentage")))
        s.percentage = in.real(QStringLiteral("percentage"), 0);
    s.address = in.optionalText(QStringLiteral("address"));
    s.nationality = in.text(QStringLiteral("nationality"), d.nationality);
    s.isBeneficialOwner = in.truth(QStringLiteral("is_beneficial_owner"), d.isBeneficialOwner);
    return s;
}

QJsonObject Shareholder::toRow() const
{
    QJsonObject row{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("nationality"), nationality},
        {QStringLiteral("is_beneficial_owner"), isBeneficialOwner},
    };
    // Unset optionals are left out of the row; a set but empty text is still written.
    insertIfSet(row, QStringLiteral("id_number"), idNumber);
    if (percentage)
        row.insert(QStringLiteral("percentage"), *percentage);
    insertIfSet(row, QStringLiteral("address"), address);
    return row;
}

std::optional<double> Ownership::parse(const QString &text)
{
    const std::optional<double> value = parseAmount(text.trimmed());
    // Written as !(value > 0) so that NaN is refused too: 0 and 100.5 give none, 100 passes.
    if (!value || !(*value > 0) || *value > 100)
        return std::nullopt;
    return value;
}

double Ownership::total(const QList<Shareholder> &shareholders)
{
    double sum = 0;
    for (const Shareholder &s : shareholders)
        sum += s.percentage.value_or(0);
    return sum;
}

bool Ownership::isComplete(double total)
{
    // Far below the one decimal the register shows, far above the error of a few additions.
    return std::abs(total - 100.0) < 1e-6;
}

QString Ownership::label(double total)
{
    return QString::number(total, 'f', 1) + QLatin1Char('%');
}

} // namespace kestrel
