/*
 * Cleans and percent-encodes object paths, and joins them to a base for complete links.
 */
#include "platform/supabase/storage_object_path.h"

#include <QStringList>
#include <QUrl>

namespace kestrel::supabase::storage_path {

QString withoutEmptyFolders(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString withoutLeadingSlashes(const QString &path)
{
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return path.mid(start);
}

QString encode(const QString &path)
{
    // Sub-delimiters, ':' and '@' are legal in a path segment; the server decodes whatever is encoded.
    return QString::fromLatin1(QUrl::toPercentEncoding(path, "/!$&'()*+,;=:@"));
}

QString encodeUri(const QString &text)
{
    // '%' is not in the list, so text that is already encoded gets encoded twice: "a%20b" becomes
    // "a%2520b".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, ";,/?:@&=+$!*'()#"));
}

QString signedLink(const QString &storageBase, const QString &signedPath)
{
    // The last match is taken, so a "?token=" inside the object name stays part of the path. For
    // "/a?1.txt?token=x" the path part becomes "/a%3F1.txt" and the query keeps its '?'.
    const qsizetype queryStart = signedPath.lastIndexOf(QLatin1String("?token="));
    if (queryStart < 0)
        return encodeUri(storageBase + signedPath);
    return QString::fromLatin1(QUrl::toPercentEncoding(storageBase + signedPath.left(queryStart), ";,/:@&=+$!*'()")) +
           encodeUri(signedPath.mid(queryStart));
}

} // namespace kestrel::supabase::storage_path
