/*
 * Builds the links and in-app locations the client page opens, from a client's fields alone and
 * without keeping any state. The four location builders gather key and value pairs and pass them
 * to withQuery, which does the encoding, so they must hand over plain text.
 */
#include "app/customers/clients/client_links.h"

#include <QList>
#include <QPair>
#include <QStringList>

namespace kestrel {

namespace {

using Parameters = QList<QPair<QString, QString>>;

// Only values are encoded, so keys must be plain names. "Smith & Co" becomes "Smith%20%26%20Co";
// without this the "&" would start a new parameter.
QString withQuery(const QString &path, const Parameters &parameters)
{
    QStringList pairs;
    for (const auto &[key, value] : parameters)
        pairs.append(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

// Leaves the key out altogether for an empty value, so the location carries no blank entries.
void addWhenFilled(Parameters &parameters, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        parameters.append({key, value});
}

} // namespace

// Blank parts drop out together with their comma: "1 Main Road ", no city, "Gauteng" and "2000"
// give "1 Main Road, Gauteng, 2000".
QString ClientLinks::documentAddress(const Client &client)
{
    QStringList parts;
    for (const QString &part : {client.address, client.city.value_or(QString()), client.province.value_or(QString()),
                                client.postalCode.value_or(QString())}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(QStringLiteral(", "));
}

QUrl ClientLinks::callUrl(const QString &phone)
{
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(phone);
    return url;
}

QUrl ClientLinks::mailUrl(const QString &address, const QString &clientName)
{
    // The "@" is exempt from encoding so the address keeps its usual form. Encoding the name stops
    // a "&" or "#" in it from cutting the subject short.
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject="
                               + QUrl::toPercentEncoding(QStringLiteral("Regarding ") + clientName);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString ClientLinks::newQuoteLocation(const Client &client)
{
    Parameters parameters{{QStringLiteral("clientName"), client.name}};
    addWhenFilled(parameters, QStringLiteral("clientEmail"), client.email.trimmed());
    addWhenFilled(parameters, QStringLiteral("clientPhone"), client.phone.trimmed());
    addWhenFilled(parameters, QStringLiteral("clientAddress"), documentAddress(client));
    return withQuery(QStringLiteral("/quotes/create"), parameters);
}

// Takes the same values as a quote except the phone number.
QString ClientLinks::newInvoiceLocation(const Client &client)
{
    Parameters parameters{{QStringLiteral("clientName"), client.name}};
    addWhenFilled(parameters, QStringLiteral("clientEmail"), client.email.trimmed());
    addWhenFilled(parameters, QStringLiteral("clientAddress"), documentAddress(client));
    return withQuery(QStringLiteral("/invoices/create"), parameters);
}

QString ClientLinks::newDealLocation(const Client &client)
{
    return withQuery(QStringLiteral("/deals/add"),
                     {{QStringLiteral("clientId"), client.id}, {QStringLiteral("clientName"), client.name}});
}

QString ClientLinks::newProjectLocation(const Client &client)
{
    return withQuery(QStringLiteral("/projects/add"),
                     {{QStringLiteral("clientId"), client.id}, {QStringLiteral("clientName"), client.name}});
}

QString ClientLinks::meetingSummary(const QString &notes)
{
    return notes.isEmpty() ? QStringLiteral("Meeting scheduled") : QStringLiteral("Meeting scheduled: ") + notes;
}

} // namespace kestrel
