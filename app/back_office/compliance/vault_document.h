#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace kestrel {

// How the document vault shows a `documents` row: its category, date and download name.
namespace VaultDocument {

// The vault's categories, in the order both category choices offer them.
const QStringList &categories();
// A missing or unknown category is treated as "other".
QString categoryOf(const QJsonObject &row);
// "letter_of_good_standing" -> "LETTER OF GOOD STANDING".
QString categoryLabel(const QString &category);
// "5/3/2025": day/month/year without leading zeros, the UTC date of a stamp with an offset; empty
// for none, the text itself when it is no date-time.
QString formatDate(const QString &stamp);
// The name to save a download under: the trimmed row name, else the object name after its first "-".
QString fileNameFor(const QJsonObject &row, const QString &storagePath);
// Rows without a stored file ("" or under "manual/") cannot be downloaded.
bool hasDownloadableFile(const QString &storagePath);

} // namespace VaultDocument

} // namespace kestrel
