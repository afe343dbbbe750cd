/*
 * Makes the RSA key, certificate and signed tokens with which tests play the identity provider.
 * The constructor creates the key and a self-signed certificate for it, kept as PEM text for a
 * fake provider to publish. Signing goes through signWithHeader, which encodes header and claims
 * and appends an RSA signature over SHA-256; sign only supplies the usual RS256 header.
 * idTokenClaims gives a valid set of claims that tests then spoil one at a time.
 */
#include "tests/backend/functions/test_signing_key.h"

#include <QJsonDocument>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace kestrel::test {

// Defined here so that the header needs no OpenSSL types.
struct TestSigningKey::Key {
    EVP_PKEY *key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

TestSigningKey::TestSigningKey()
    : m_key(std::make_unique<Key>())
{
    m_key->key = EVP_RSA_gen(2048);
    if (!m_key->key)
        throw std::runtime_error("no RSA key");
    X509 *certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago until a day ahead by the real clock, not by the fixed time some tests
    // use.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, m_key->key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("test-provider"), -1, -1, 0);
    // Issuer and subject are the same name, as self-signing requires. The signature covers all the
    // fields, so they must be set before X509_sign.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, m_key->key, EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the text, because data points into the BIO's own memory, which BIO_free releases.
    m_certificate = QByteArray(data, size);
    BIO_free(bio);
    X509_free(certificate);
}

// Defaulted here, where Key is complete; unique_ptr cannot delete it from the header.
TestSigningKey::~TestSigningKey() = default;

QByteArray base64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray TestSigningKey::sign(const QJsonObject &claims, const QByteArray &keyId) const
{
    return signWithHeader(QJsonObject{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", QString::fromLatin1(keyId)}}, claims);
}

QByteArray TestSigningKey::signWithHeader(const QJsonObject &header, const QJsonObject &claims) const
{
    const QByteArray input = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
                             base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    size_t length = 0;
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key->key);
    // With no buffer this call only reports the space needed, 256 bytes for a 2048-bit key. The
    // second call signs and sets the length really used.
    EVP_DigestSign(context, nullptr, &length, reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                   reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    EVP_MD_CTX_free(context);
    signature.resize(qsizetype(length));
    return input + '.' + base64Url(signature);
}

QJsonObject idTokenClaims(const QString &projectId, const QString &subject, qint64 now, const QString &email)
{
    // Signed in a minute before now, issued 30 seconds before and valid for an hour after.
    QJsonObject claims{{"iss", "https://securetoken.google.com/" + projectId},
                       {"aud", projectId},
                       {"auth_time", double(now - 60)},
                       {"user_id", subject},
                       {"sub", subject},
                       {"iat", double(now - 30)},
                       {"exp", double(now + 3600)}};
    if (!email.isEmpty()) {
        claims.insert("email", email);
        claims.insert("email_verified", true);
    }
    return claims;
}

} // namespace kestrel::test
