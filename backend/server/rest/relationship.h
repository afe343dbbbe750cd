#pragma once

#include "backend/server/rest/schema_catalog.h"

#include <QPair>

namespace kestrel::backend::rest {

// How an embedded resource joins its parent: through one foreign key, in either direction.
struct Relationship {
    const TableInfo *target = nullptr;
    QList<QPair<QString, QString>> joins; // (target column, parent column)
    bool toOne = false;                   // many-to-one, or one-to-one: an object rather than an array

    // Finds the relationship between `parent` and `name` (a table, or a foreign-key column of the
    // parent), narrowed by `hints` (a foreign key's name or one of its columns). None is a
    // CatalogMiss (PGRST200); several is PGRST201 (300).
    static Relationship resolve(const Catalog &catalog, const TableInfo &parent, const QString &name,
                                const QStringList &hints);
};

} // namespace kestrel::backend::rest
