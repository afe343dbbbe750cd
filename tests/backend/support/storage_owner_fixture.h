#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kestrel::test {

// An owner account with a company, made directly in the stack's database, and an access token
// for it signed with the stack's secret.
struct StorageOwner {
    QString userId;
    QString companyId;
    QByteArray accessToken;

    static StorageOwner create();
    // apikey plus the owner's bearer token.
    QList<QPair<QByteArray, QByteArray>> headers(QList<QPair<QByteArray, QByteArray>> extra = {}) const;
};

// How createOwner names the owner's company.
enum class CompanyName { Default, Email };

// Made as superuser: an owner account at a fresh address `<emailPrefix>-<uuid>@example.test`, its
// company (with the column's default name, or named after the address), and an access token for it
// signed with the stack's secret.
StorageOwner createOwner(const QString &emailPrefix, CompanyName companyName = CompanyName::Default);

// apikey plus the anon key as bearer, as a client with nobody signed in sends.
QList<QPair<QByteArray, QByteArray>> anonHeaders(QList<QPair<QByteArray, QByteArray>> extra = {});

// Runs SQL as the database superuser and returns every row, each a list of column texts.
QList<QList<QByteArray>> superuserRows(const QByteArray &sql, const QList<QByteArray> &params = {});
// Runs one statement as the database superuser and returns the first column of the first row.
QByteArray superuserQuery(const QByteArray &sql, const QList<QByteArray> &params = {});

} // namespace kestrel::test
