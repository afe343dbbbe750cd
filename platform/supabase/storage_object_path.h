#pragma once

#include <QString>

namespace kestrel::supabase {

// Object paths as the official storage client puts them into URLs.
namespace storage_path {

// Uploads drop leading and trailing slashes and fold runs of slashes into one: no empty folder names.
QString withoutEmptyFolders(const QString &path);
// Every other object call only drops leading slashes.
QString withoutLeadingSlashes(const QString &path);
// Percent-encodes a path for the URL as UTF-8; '/' and the characters a URL path may hold stay as they are.
// '%', '?' and '#' are encoded too, so a name holding them still names the same object.
QString encode(const QString &path);
// ECMAScript's encodeURI: what the official client applies to a signed or public link.
QString encodeUri(const QString &text);
// The absolute link for the server's "/object/sign/<bucket>/<path>?token=..." whose path comes unencoded:
// encodeURI as the official client does, except that a '?' or '#' inside the path is encoded too,
// so such a name still gives a working link.
QString signedLink(const QString &storageBase, const QString &signedPath);

} // namespace storage_path

} // namespace kestrel::supabase
