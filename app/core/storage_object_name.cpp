/*
 * Builds an object name from the company id as it stands, a fresh random uuid and the cleaned file
 * name.
 */
#include "app/core/storage_object_name.h"

#include <QUuid>

namespace kestrel {

namespace {

bool isKept(QChar unit)
{
    const char16_t c = unit.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'-' || c == u'.';
}

} // namespace

QString StorageObjectName::cleanFileName(const QString &fileName)
{
    QString cleaned = fileName;
    for (QChar &unit : cleaned) {
        // "a b/c.png" becomes "a_b_c.png", so a slash in the file name adds no folder level.
        if (!isKept(unit))
            unit = QLatin1Char('_');
    }
    return cleaned;
}

QString StorageObjectName::make(const QString &companyId, const QString &fileName)
{
    return companyId + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') +
           cleanFileName(fileName);
}

} // namespace kestrel
