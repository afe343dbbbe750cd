/*
 * Prepares Postgres tables, rows and access tokens for tests, working on the running stack as its
 * superuser. Each call that runs SQL opens a one-connection pool of its own from StackEnv's
 * connection string. Tokens are signed with the secret from the same environment, while owner and
 * row ids are made locally without asking the database. A table must exist before insertOwnedRow
 * can add to it.
 */
#include "tests/backend/support/realtime_table_fixture.h"

#include "backend/server/core/jwt.h"
#include "backend/server/db/pg_pool.h"
#include "tests/backend/support/stack_env.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>

namespace kestrel::test {

void superuserExec(const QByteArray &sql)
{
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    pool.connect()->exec(sql);
}

void ensurePublishedOwnerTable(const QString &table)
{
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    // An advisory lock belongs to its database session, so lock, creation and unlock all have to
    // run on this one connection.
    auto connection = pool.connect();
    connection->exec("select pg_advisory_lock(740123)");
    // to_regclass gives null for an unknown table instead of an error. Once the table exists the
    // whole block is skipped, as a repeated create policy would fail.
    connection->exec(QStringLiteral(R"(do $$ begin
        if to_regclass('public.%1') is null then
          create table public.%1 (id bigint primary key, owner uuid not null, label text, qty int);
          comment on table public.%1 is 'test fixture';
          alter table public.%1 enable row level security;
          create policy own_rows on public.%1 for select to authenticated using (owner = auth.uid());
          grant select on public.%1 to authenticated;
          alter publication supabase_realtime add table public.%1;
        end if; end $$)")
                         .arg(table)
                         .toUtf8());
    connection->exec("select pg_advisory_unlock(740123)");
}

void insertOwnedRow(const QString &table, qint64 id, const QString &owner, const QString &label)
{
    superuserExec(QStringLiteral("insert into public.%1 values (%2, '%3', '%4', 1)").arg(table).arg(id).arg(owner, label).toUtf8());
}

QByteArray signUserToken(const QString &sub, qint64 lifetimeSeconds)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return backend::jwt::sign({{"sub", sub}, {"role", "authenticated"}, {"aud", "authenticated"}, {"iat", now},
                               {"exp", now + lifetimeSeconds}},
                              StackEnv::get().jwtSecret);
}

QString newOwnerId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 freshRowId()
{
    // Widened to 64 bits before multiplying, since the product can reach almost 2^34. Ids are
    // multiples of 16: a draw of 5 gives 80 and the next possible id is 96, so 81 to 95 are not
    // handed out.
    return qint64(QRandomGenerator::global()->bounded(1, 1 << 30)) * 16;
}

} // namespace kestrel::test
