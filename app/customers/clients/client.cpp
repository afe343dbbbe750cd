/*
 * Converts a client between its stored row and the Client struct, and derives the avatar letters
 * from the name. Reading takes single fields through JsonFieldReader and the tags through
 * textList. Writing starts at toRow, and toUpdateRow works on its result. An optional column
 * therefore appears in fromRow, toRow and kOptionalColumns, and the three must stay in step.
 */
#include "app/customers/clients/client.h"

#include "app/core/json_field_reader.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace kestrel {

namespace {

// Must name the same columns that toRow passes to insertIfGiven; toUpdateRow finds the emptied
// ones by looking these up in the finished row.
const char *const kOptionalColumns[] = {"contact_person", "vat_number", "city", "province", "postal_code", "notes"};

// One item that is not a text rejects the whole list, so a bad tag raises an error instead of
// vanishing. Empty or repeated texts pass through unchanged, in their stored order.
QStringList textList(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    if (value.isNull() || value.isUndefined())
        return {};
    if (!value.isArray())
        throw JsonTypeError(QStringLiteral("%1 must be a list of texts").arg(key));
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            throw JsonTypeError(QStringLiteral("%1 must be a list of texts").arg(key));
        texts.append(item.toString());
    }
    return texts;
}

// An absent value and an empty text are treated alike: neither adds the key, which is how
// toUpdateRow later recognises a cleared field.
void insertIfGiven(QJsonObject &row, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        row.insert(QLatin1String(key), *value);
}

} // namespace

Client Client::fromRow(const QJsonObject &row)
{
    const JsonFieldReader in(row);
    Client c;
    c.id = in.requiredText(QStringLiteral("id"));
    c.name = in.requiredText(QStringLiteral("name"));
    c.contactPerson = in.optionalText(QStringLiteral("contact_person"));
    c.email = in.text(QStringLiteral("email"));
    c.phone = in.text(QStringLiteral("phone"));
    c.vatNumber = in.optionalText(QStringLiteral("vat_number"));
    c.address = in.text(QStringLiteral("address"));
    c.city = in.optionalText(QStringLiteral("city"));
    c.province = in.optionalText(QStringLiteral("province"));
    c.postalCode = in.optionalText(QStringLiteral("postal_code"));
    // The fallback is the struct's own default, so changing it in Client changes it here too.
    c.status = in.text(QStringLiteral("status"), c.status);
    c.tags = textList(row, QStringLiteral("tags"));
    c.notes = in.optionalText(QStringLiteral("notes"));
    c.createdAt = in.requiredTimestamp(QStringLiteral("created_at"));
    c.updatedAt = in.requiredTimestamp(QStringLiteral("updated_at"));
    return c;
}

QJsonObject Client::toRow() const
{
    QJsonObject row{
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("address"), address},
        {QStringLiteral("status"), status},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
    };
    insertIfGiven(row, "contact_person", contactPerson);
    insertIfGiven(row, "vat_number", vatNumber);
    insertIfGiven(row, "city", city);
    insertIfGiven(row, "province", province);
    insertIfGiven(row, "postal_code", postalCode);
    insertIfGiven(row, "notes", notes);
    return row;
}

QJsonObject Client::toUpdateRow() const
{
    QJsonObject row = toRow();
    // A left-out column would keep its stored value: an emptied field must reach the row as null.
    for (const char *column : kOptionalColumns) {
        if (!row.contains(QLatin1String(column)))
            row.insert(QLatin1String(column), QJsonValue::Null);
    }
    return row;
}

QString Client::initials() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    // Words in between are ignored: "Anna Maria Botha" gives "AB".
    if (parts.size() >= 2)
        return (parts.first().left(1) + parts.last().left(1)).toUpper();
    // A name padded with blanks still shows its first letter, not a blank.
    if (parts.size() == 1)
        return parts.first().left(1).toUpper();
    return QStringLiteral("?");
}

} // namespace kestrel
