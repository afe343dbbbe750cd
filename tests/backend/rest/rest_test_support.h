#pragma once

#include "tests/backend/support/http_client.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::test::rest {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Runs SQL as the database superuser and returns every row, each a list of column texts.
QList<QList<QByteArray>> superuserRows(const QByteArray &sql, const QList<QByteArray> &params = {});
QByteArray superuserValue(const QByteArray &sql, const QList<QByteArray> &params = {});

// Creates the test-only tables and functions (public.rest_fx_*) once per database.
void ensureRestFixture();

// An owner account with its company, made as superuser, and an access token signed for it.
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
