#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <memory>

namespace kestrel::test {

// An RSA key with a self-signed certificate, as the identity provider publishes its keys, that
// signs ID tokens for tests.
class TestSigningKey {
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray certificatePem() const { return m_certificate; }
    // header.payload.signature with {"alg":"RS256","kid":keyId}, or the header given.
    QByteArray sign(const QJsonObject &claims, const QByteArray &keyId) const;
    QByteArray signWithHeader(const QJsonObject &header, const QJsonObject &claims) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
    QByteArray m_certificate;
};

// Claims of a current ID token of the project for the account `subject`.
QJsonObject idTokenClaims(const QString &projectId, const QString &subject, qint64 now, const QString &email = {});

QByteArray base64Url(const QByteArray &data);

} // namespace kestrel::test
