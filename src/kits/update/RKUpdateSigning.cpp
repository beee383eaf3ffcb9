#include "kits/update/RKUpdateSigning.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <openssl/evp.h>

namespace tessel::RKUpdate {

namespace {

constexpr qsizetype signingKeyBytes = 32;
constexpr qsizetype teamIDDigits = 10;

struct KeyOverride
{
    QMutex lock;
    std::optional<QByteArray> key;
};

KeyOverride &keyOverride()
{
    static KeyOverride slot;
    return slot;
}

std::optional<QByteArray> compiledKey()
{
#ifdef TESSEL_UPDATE_PUBKEY
    return strictBase64(QStringLiteral(TESSEL_UPDATE_PUBKEY), signingKeyBytes);
#else
    return std::nullopt;
#endif
}

} // namespace

std::optional<QByteArray> strictBase64(const QString &text, qsizetype size)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size) return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> builtInPublicKey()
{
    {
        QMutexLocker lock(&keyOverride().lock);
        if (keyOverride().key) return keyOverride().key;
    }
    return compiledKey();
}

QString noSigningKeyLine()
{
    return QStringLiteral("[RKUpdate] no update signing key in this build; updater disabled");
}

QString teamID()
{
    const std::optional<QByteArray> key = builtInPublicKey();
    if (!key) return {};
    return QString::fromLatin1(sha256(*key).toHex().left(teamIDDigits));
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool verifyEd25519(const QByteArray &key, const QByteArray &message, const QByteArray &signature)
{
    if (key.size() != signingKeyBytes || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

std::optional<std::pair<QByteArray, QByteArray>> makeKeyPair()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                             &EVP_PKEY_free);
    if (!pkey) return std::nullopt;
    QByteArray privateKey(signingKeyBytes, '\0');
    QByteArray publicKey(signingKeyBytes, '\0');
    size_t privateSize = size_t(privateKey.size());
    size_t publicSize = size_t(publicKey.size());
    if (EVP_PKEY_get_raw_private_key(pkey.get(), reinterpret_cast<unsigned char *>(privateKey.data()),
                                     &privateSize) != 1 ||
        EVP_PKEY_get_raw_public_key(pkey.get(), reinterpret_cast<unsigned char *>(publicKey.data()),
                                    &publicSize) != 1)
        return std::nullopt;
    return std::make_pair(privateKey, publicKey);
}

QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char *>(privateKey.constData()),
                                     size_t(privateKey.size())),
        &EVP_PKEY_free);
    if (!pkey) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return {};
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size())) != 1)
        return {};
    signature.resize(qsizetype(size));
    return signature;
}

std::optional<QByteArray> trustedKeyOverride()
{
    QMutexLocker lock(&keyOverride().lock);
    return keyOverride().key;
}

void setTrustedKeyForTests(const std::optional<QByteArray> &key)
{
    QMutexLocker lock(&keyOverride().lock);
    keyOverride().key = key;
}

} // namespace tessel::RKUpdate
