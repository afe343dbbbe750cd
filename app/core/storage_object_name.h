#pragma once

#include <QString>

namespace kestrel {

// Names of stored files: "<company id>/<new uuid>-<cleaned file name>", so two uploads of the
// same file never collide and every object sits in its company's folder.
class StorageObjectName {
public:
    // Every UTF-16 code unit that is not an ASCII letter, digit, "_", "-" or "." becomes "_";
    // case and length are kept.
    static QString cleanFileName(const QString &fileName);
    static QString make(const QString &companyId, const QString &fileName);
};

} // namespace kestrel
