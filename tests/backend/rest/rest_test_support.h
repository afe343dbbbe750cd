#pragma once

#include "tests/backend/support/http_client.h"
#include "tests/backend/support/storage_owner_fixture.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::test::rest {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// SQL as the database superuser: every row, or the first column of the first row.
using kestrel::test::superuserRows;
inline QByteArray superuserValue(const QByteArray &sql, const QList<QByteArray> &params = {})
{
    return superuserQuery(sql, params);
}

// Creates the test-only tables and functions (public.rest_fx_*) once per database.
void ensureRestFixture();

// An owner account with its company (named after its address), made as superuser, and an access
// token signed for it.
struct RestOwner {
    QString userId;
    QString companyId;
    QByteArray token;
    static RestOwner create();
};

// A Data API call: `pathAndQuery` follows /rest/v1; the bearer defaults to the anon key.
HttpReply restCall(const QByteArray &method, const QString &pathAndQuery, const Headers &extra = {},
                   const QByteArray &body = {}, const QByteArray &bearer = {});

} // namespace kestrel::test::rest
