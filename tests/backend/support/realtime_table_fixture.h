#pragma once

#include <QByteArray>
#include <QString>

namespace kestrel::test {

// A table in the supabase_realtime publication, as a migration would make it:
// public.<table>(id bigint primary key, owner uuid not null, label text, qty int), whose rows only
// their owner may select (row-level security on auth.uid(), granted to authenticated).
// Creation is idempotent and serialised, since test processes may run at the same time.
void ensurePublishedOwnerTable(const QString &table);

// Inserts (id, owner, label, 1) as the superuser.
void insertOwnedRow(const QString &table, qint64 id, const QString &owner, const QString &label = QStringLiteral("row"));

// Runs SQL as the superuser of the running stack.
void superuserExec(const QByteArray &sql);

// An access token for user `sub` (role and audience authenticated), signed with the stack's secret.
QByteArray signUserToken(const QString &sub, qint64 lifetimeSeconds = 600);

// A fresh owner id, and row ids no other test case (maybe running at the same time) uses.
QString newOwnerId();
qint64 freshRowId();

} // namespace kestrel::test
