/*
 * Builds the request addresses for the account and token services. The constructor settles the
 * emulator base once; both public methods then choose between that base and https, and withKey
 * appends the API key.
 */
#include "platform/identity/identity_endpoints.h"

#include <QUrlQuery>

namespace kestrel::identity {

IdentityEndpoints::IdentityEndpoints(const IdentityOptions &options)
    : m_apiKey(options.apiKey)
    , m_emulatorBase(options.emulatorHost.trimmed())
{
    if (!m_emulatorBase.isEmpty() && !m_emulatorBase.contains(QLatin1String("://")))
        m_emulatorBase.prepend(QLatin1String("http://"));
    while (m_emulatorBase.endsWith(QLatin1Char('/')))
        m_emulatorBase.chop(1);
}

QUrl IdentityEndpoints::toolkit(const QString &method) const
{
    const QString host = QStringLiteral("identitytoolkit.googleapis.com");
    const QString base = usesEmulator() ? m_emulatorBase + QLatin1Char('/') + host : QLatin1String("https://") + host;
    return withKey(base + QLatin1String("/v1/") + method);
}

QUrl IdentityEndpoints::secureToken() const
{
    const QString host = QStringLiteral("securetoken.googleapis.com");
    const QString base = usesEmulator() ? m_emulatorBase + QLatin1Char('/') + host : QLatin1String("https://") + host;
    return withKey(base + QLatin1String("/v1/token"));
}

QUrl IdentityEndpoints::withKey(const QString &address) const
{
    QUrl url(address);
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a '+' as it is, which servers commonly read as a
    // space.
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey)));
    url.setQuery(query);
    return url;
}

} // namespace kestrel::identity
