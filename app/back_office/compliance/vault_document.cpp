/*
 * Turns the fields of a document row into what the vault shows: a category and its label, a short
 * date and a download name. The functions change nothing; fileNameFor and hasDownloadableFile both
 * work from the storage path.
 */
#include "app/back_office/compliance/vault_document.h"

#include <QDateTime>

namespace kestrel::VaultDocument {

namespace {

const QString kOther = QStringLiteral("other");

} // namespace

const QStringList &categories()
{
    static const QStringList all{QStringLiteral("tax_clearance"), QStringLiteral("bbbee"),
                                 QStringLiteral("cipc"),          QStringLiteral("id_document"),
                                 QStringLiteral("letter_of_good_standing"), kOther};
    return all;
}

QString categoryOf(const QJsonObject &row)
{
    // toString() gives an empty text for a missing or non-text value; any other text is returned
    // unchanged, whether categories() lists it or not.
    const QString category = row.value(QStringLiteral("category")).toString();
    return category.isEmpty() ? kOther : category;
}

QString categoryLabel(const QString &category)
{
    return QString(category).replace(u'_', u' ').toUpper();
}

QString formatDate(const QString &stamp)
{
    if (stamp.isEmpty())
        return {};
    QDateTime parsed = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(stamp, Qt::ISODate);
    if (!parsed.isValid())
        return stamp;
    // A stamp that names its zone is shown with its UTC date; one without stays as written.
    if (parsed.timeSpec() != Qt::LocalTime)
        parsed = parsed.toUTC();
    // "2025-03-05T23:30:00-02:00" is 01:30 UTC on the next day, so it gives "6/3/2025".
    const QDate date = parsed.date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QString fileNameFor(const QJsonObject &row, const QString &storagePath)
{
    const QString name = row.value(QStringLiteral("name")).toString().trimmed();
    if (!name.isEmpty())
        return name;
    const QString segment = storagePath.section(u'/', -1);
    // The first hyphen splits: "a/17-tax-2025.pdf" gives "tax-2025.pdf", and a segment without a
    // hyphen is used whole.
    const qsizetype hyphen = segment.indexOf(u'-');
    return hyphen < 0 ? segment : segment.mid(hyphen + 1);
}

bool hasDownloadableFile(const QString &storagePath)
{
    return !storagePath.isEmpty() && !storagePath.startsWith(QStringLiteral("manual/"));
}

} // namespace kestrel::VaultDocument
