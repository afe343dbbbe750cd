/*
 * Creates owner accounts for tests by inserting a user and a company straight into the stack's
 * database and signing an access token for that user. createOwner gets the new ids through
 * superuserQuery, which picks the first cell of what superuserRows returns. The header helpers put
 * the project key and a bearer token in front of the caller's own headers.
 */
#include "tests/backend/support/storage_owner_fixture.h"

#include "backend/server/core/jwt.h"
#include "backend/server/db/pg_pool.h"
#include "tests/backend/support/stack_env.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

namespace kestrel::test {

QList<QList<QByteArray>> superuserRows(const QByteArray &sql, const QList<QByteArray> &params)
{
    backend::PgPool pool(StackEnv::get().superuserConninfo(), 1);
    backend::PooledConnection connection = pool.acquire();
    std::vector<backend::PgParam> bound;
    // Parameters are bound to $1, $2 and so on in list order, so their text needs no SQL quoting.
    for (const QByteArray &param : params)
        bound.emplace_back(param);
    const backend::PgResult result = connection->exec(sql, bound);
    QList<QList<QByteArray>> rows;
    for (int row = 0; row < result.rows(); ++row) {
        QList<QByteArray> values;
        for (int column = 0; column < result.columns(); ++column)
            values.append(result.value(row, column));
        rows.append(values);
    }
    return rows;
}

QByteArray superuserQuery(const QByteArray &sql, const QList<QByteArray> &params)
{
    const auto rows = superuserRows(sql, params);
    // Both levels are checked because first() must not be called on an empty list. A statement
    // that returns no rows gives a null QByteArray.
    return rows.isEmpty() || rows.first().isEmpty() ? QByteArray() : rows.first().first();
}

StorageOwner StorageOwner::create()
{
    return createOwner(QStringLiteral("storage"));
}

StorageOwner createOwner(const QString &emailPrefix, CompanyName companyName)
{
    StorageOwner owner;
    // The UUID lets tests use the same prefix on one database without two accounts sharing an
    // address.
    const QString email =
        QStringLiteral("%1-%2@example.test").arg(emailPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The user goes in first, because the company row and the token's sub claim both need its id.
    // Setting email_confirmed_at makes the account count as confirmed without any mail.
    owner.userId = QString::fromUtf8(superuserQuery(
        "INSERT INTO auth.users (email, email_confirmed_at) VALUES ($1, now()) RETURNING id", {email.toUtf8()}));
    // The name column is left out of the second statement, as the column default applies only when
    // no value is given.
    owner.companyId = QString::fromUtf8(
        companyName == CompanyName::Email
            ? superuserQuery("INSERT INTO public.companies (user_id, name) VALUES ($1, $2) RETURNING id",
                             {owner.userId.toUtf8(), email.toUtf8()})
            : superuserQuery("INSERT INTO public.companies (user_id) VALUES ($1) RETURNING id", {owner.userId.toUtf8()}));
    // One clock reading serves both iat and exp, so the lifetime is exactly 3600 seconds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    owner.accessToken = backend::jwt::sign(QJsonObject{{QStringLiteral("sub"), owner.userId},
                                                       {QStringLiteral("role"), QStringLiteral("authenticated")},
                                                       {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                                       {QStringLiteral("email"), email},
                                                       {QStringLiteral("iat"), now},
                                                       {QStringLiteral("exp"), now + 3600}},
                                           StackEnv::get().jwtSecret);
    return owner;
}

QList<QPair<QByteArray, QByteArray>> StorageOwner::headers(QList<QPair<QByteArray, QByteArray>> extra) const
{
    // Prepending in this order leaves apikey first, Authorization second, then the extra headers
    // in their own order.
    extra.prepend({"Authorization", "Bearer " + accessToken});
    extra.prepend({"apikey", StackEnv::get().anonKey});
    return extra;
}

QList<QPair<QByteArray, QByteArray>> anonHeaders(QList<QPair<QByteArray, QByteArray>> extra)
{
    extra.prepend({"Authorization", "Bearer " + StackEnv::get().anonKey});
    extra.prepend({"apikey", StackEnv::get().anonKey});
    return extra;
}

} // namespace kestrel::test
