/*
 * Decides whether object names and bucket ids are acceptable, without changing them. problem tests
 * the whole name first and then each segment between slashes, returning the first reason found.
 */
#include "backend/server/storage/object_name.h"

#include <QStringList>

namespace kestrel::backend {

namespace {

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Besides the ASCII and C1 control ranges this catches U+FFFD, which Qt puts in place of
        // bytes that are not valid UTF-8.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0xfffd)
            return true;
    }
    return false;
}

} // namespace

QString ObjectName::problem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the object name is empty");
    // Limits count UTF-8 bytes, not characters: 600 times é is 1200 bytes and too long.
    if (name.toUtf8().size() > kMaxNameBytes)
        return QStringLiteral("the object name is longer than %1 bytes").arg(kMaxNameBytes);
    if (hasControlCharacter(name))
        return QStringLiteral("the object name holds a control character");
    for (const QString &segment : name.split(QLatin1Char('/'))) {
        // A leading, trailing or doubled slash each yields an empty segment.
        if (segment.isEmpty())
            return QStringLiteral("the object name has an empty folder");
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return QStringLiteral("the object name has a '.' or '..' folder");
        if (segment.toUtf8().size() > kMaxSegmentBytes)
            return QStringLiteral("a part of the object name is longer than %1 bytes").arg(kMaxSegmentBytes);
    }
    return {};
}

bool ObjectName::isValidBucketId(const QString &bucketId)
{
    if (bucketId.isEmpty() || bucketId.toUtf8().size() > kMaxBucketBytes || hasControlCharacter(bucketId))
        return false;
    // A bucket id is a single segment, so a slash is refused outright.
    return !bucketId.contains(QLatin1Char('/')) && bucketId != QLatin1String(".") && bucketId != QLatin1String("..");
}

} // namespace kestrel::backend
