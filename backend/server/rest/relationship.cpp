/*
 * Walks every foreign key in the catalog, gathers the ways the parent can be joined to the
 * requested name, narrows them by the hints and returns the one left over. Join pairs hold the
 * target's column first and the parent's second, so the direction of a key decides which of its
 * sides goes where. Finding none throws a CatalogMiss, which leaves the service free to retry with
 * a newer catalog, while finding several is final and lists the choices.
 */
#include "backend/server/rest/relationship.h"

#include "backend/server/rest/catalog_miss.h"
#include "backend/server/rest/rest_errors.h"

namespace kestrel::backend::rest {

namespace {

struct Candidate {
    const ForeignKey *key;
    Relationship relationship;
};

// Column lists are compared whole, so a column hint picks single-column keys only: a key on (a, b)
// is not matched by the hint a.
bool matchesHint(const ForeignKey &key, const QString &hint)
{
    return key.name == hint || key.columns == QStringList{hint} || key.referencedColumns == QStringList{hint} ||
           key.table == hint || key.referencedTable == hint;
}

} // namespace

Relationship Relationship::resolve(const Catalog &catalog, const TableInfo &parent, const QString &name,
                                   const QStringList &hints)
{
    QList<Candidate> candidates;
    const TableInfo *target = catalog.table(name);
    for (const ForeignKey &key : catalog.foreignKeys) {
        if (target && key.table == parent.name && key.referencedTable == target->name) {
            Relationship r{target, {}, true};
            for (int i = 0; i < key.columns.size(); ++i)
                r.joins.append({key.referencedColumns.value(i), key.columns.at(i)});
            candidates.append({&key, r});
        }
        // Here the target holds the key, so several of its rows may point at one parent row unless
        // the key's columns are unique there. A self-referencing key was already added above as
        // to-one; the last test keeps it from counting twice and becoming ambiguous.
        if (target && key.referencedTable == parent.name && key.table == target->name && key.table != parent.name) {
            Relationship r{target, {}, target->isUnique(key.columns)};
            for (int i = 0; i < key.columns.size(); ++i)
                r.joins.append({key.columns.at(i), key.referencedColumns.value(i)});
            candidates.append({&key, r});
        }
        // `owner:owner_id(*)`: embedding through the parent's foreign-key column.
        if (!target && key.table == parent.name && key.columns == QStringList{name}) {
            // A table called `name` takes precedence over a column of that name. For
            // tasks.owner_id referencing users.id, the name owner_id gives target users and the
            // join (id, owner_id).
            if (const TableInfo *referenced = catalog.table(key.referencedTable))
                candidates.append({&key, Relationship{referenced, {{key.referencedColumns.value(0), name}}, true}});
        }
    }
    // Every hint has to match. One that fits no candidate empties the list and ends in the miss
    // below; it is not ignored.
    for (const QString &hint : hints) {
        QList<Candidate> kept;
        for (const Candidate &candidate : candidates) {
            if (matchesHint(*candidate.key, hint))
                kept.append(candidate);
        }
        candidates = kept;
    }
    if (candidates.size() == 1)
        return candidates.first().relationship;

    if (candidates.isEmpty()) {
        throw CatalogMiss(errorResponse(
            400, QStringLiteral("PGRST200"),
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache").arg(parent.name, name),
            QStringLiteral("Searched for a foreign key relationship between '%1' and '%2' in the schema 'public', but no "
                           "matches were found.")
                .arg(parent.name, name)));
    }
    QStringList choices;
    QStringList details;
    for (const Candidate &candidate : candidates) {
        // The key's name is offered because matchesHint accepts it, so a choice such as
        // 'users!tasks_owner_fkey' selects that key.
        choices.append(QStringLiteral("'%1!%2'").arg(name, candidate.key->name));
        details.append(QStringLiteral("%1 using %2(%3) and %4(%5)")
                           .arg(candidate.relationship.toOne ? QStringLiteral("many-to-one") : QStringLiteral("one-to-many"),
                                candidate.key->table, candidate.key->columns.join(QStringLiteral(", ")),
                                candidate.key->referencedTable, candidate.key->referencedColumns.join(QStringLiteral(", "))));
    }
    raise(300, QStringLiteral("PGRST201"),
          QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'").arg(parent.name, name),
          details.join(QStringLiteral("; ")),
          QStringLiteral("Try changing '%1' to one of the following: %2. Find the desired relationship in the 'details' key.")
              .arg(name, choices.join(QStringLiteral(", "))));
}

} // namespace kestrel::backend::rest
