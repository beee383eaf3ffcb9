/*
 * Checks and makes Ed25519 signatures through libcrypto, and decides which public key the update
 * kit trusts. Each signing, verifying or key-making call resolves its libcrypto functions afresh
 * through signingCrypto and gives up with an empty or false result if that reports an error. The
 * trusted key is looked up separately: an in-process override comes first, then the key compiled
 * into the build. The override is the only mutable state here, and its own mutex guards it.
 */
#include "kits/update/RKUpdateSigning.h"

#include "platform/OnDemandLibrary.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <openssl/evp.h>

namespace tessel::RKUpdate {

namespace {

constexpr qsizetype signingKeyBytes = 32;
constexpr qsizetype teamIDDigits = 10;

// An empty `key` means no override, so the compiled key applies. `lock` guards each read and write
// of it.
struct KeyOverride
{
    QMutex lock;
    std::optional<QByteArray> key;
};

KeyOverride &keyOverride()
{
    // Being function-local, the slot is built at first use, and the language makes that first use
    // safe from several threads.
    static KeyOverride slot;
    return slot;
}

std::optional<QByteArray> compiledKey()
{
#ifdef TESSEL_UPDATE_PUBKEY
    // The macro must expand to a string literal. A value that does not decode to exactly 32 bytes
    // gives nothing, so such a build behaves like one with no key at all.
    return strictBase64(QStringLiteral(TESSEL_UPDATE_PUBKEY), signingKeyBytes);
#else
    return std::nullopt;
#endif
}

// The few libcrypto functions the signatures need, resolved from the library at their first use.
struct SigningCrypto
{
    // decltype takes only the type from the OpenSSL header, so each pointer has the exact
    // signature of the function it stands for.
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_new_raw_private_key) newRawPrivateKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
    decltype(&EVP_DigestSignInit) signInit = nullptr;
    decltype(&EVP_DigestSign) sign = nullptr;
    decltype(&EVP_PKEY_Q_keygen) keygen = nullptr;
    decltype(&EVP_PKEY_get_raw_private_key) rawPrivateKey = nullptr;
    decltype(&EVP_PKEY_get_raw_public_key) rawPublicKey = nullptr;
    QString error;
};

// The pointers are usable only when `error` is empty, so callers test it before their first call
// through the struct.
SigningCrypto signingCrypto()
{
    OnDemandLibrary library(OnDemandLibrary::Name::crypto);
    SigningCrypto c;
    c.newRawPublicKey = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_new_raw_public_key);
    c.newRawPrivateKey = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_new_raw_private_key);
    c.freeKey = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_free);
    c.newContext = TESSEL_LIBRARY_FUNCTION(library, EVP_MD_CTX_new);
    c.freeContext = TESSEL_LIBRARY_FUNCTION(library, EVP_MD_CTX_free);
    c.verifyInit = TESSEL_LIBRARY_FUNCTION(library, EVP_DigestVerifyInit);
    c.verify = TESSEL_LIBRARY_FUNCTION(library, EVP_DigestVerify);
    c.signInit = TESSEL_LIBRARY_FUNCTION(library, EVP_DigestSignInit);
    c.sign = TESSEL_LIBRARY_FUNCTION(library, EVP_DigestSign);
    c.keygen = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_Q_keygen);
    c.rawPrivateKey = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_get_raw_private_key);
    c.rawPublicKey = TESSEL_LIBRARY_FUNCTION(library, EVP_PKEY_get_raw_public_key);
    c.error = library.error();
    return c;
}

using SigningKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using SigningContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

QString signingLibraryError()
{
    return signingCrypto().error;
}

std::optional<QByteArray> strictBase64(const QString &text, qsizetype size)
{
    // Surrounding white space is trimmed, but a stray character inside the text aborts the
    // decoding. toLatin1 turns characters outside Latin-1 into '?', which is not in the base64
    // alphabet, so those are refused too.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The exact size matters as much as the alphabet: for `size` 32, a text that decodes to 31 or
    // 33 bytes is refused.
    if (!decoded || decoded.decoded.size() != size) return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> builtInPublicKey()
{
    {
        // The block ends the lock before compiledKey runs, so decoding the built-in key does not
        // hold up other users of the slot.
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
    // The hash is 32 bytes, or 64 hexadecimal digits; the first 10 digits cover its first 5 bytes.
    return QString::fromLatin1(sha256(*key).toHex().left(teamIDDigits));
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool verifyEd25519(const QByteArray &key, const QByteArray &message, const QByteArray &signature)
{
    // Wrong sizes are refused before libcrypto is loaded. An Ed25519 signature is 64 bytes long.
    if (key.size() != signingKeyBytes || signature.size() != 64) return false;
    const SigningCrypto c = signingCrypto();
    if (!c.error.isEmpty()) return false;
    // The key is declared before the context, so the context is freed first when the function
    // returns.
    SigningKey pkey(c.newRawPublicKey(EVP_PKEY_ED25519, nullptr,
                                      reinterpret_cast<const unsigned char *>(key.constData()),
                                      size_t(key.size())),
                    c.freeKey);
    if (!pkey) return false;
    SigningContext context(c.newContext(), c.freeContext);
    // The digest argument is null because Ed25519 hashes internally and accepts no separate
    // digest.
    if (!context || c.verifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Only 1 means a valid signature. A mismatch gives 0 and other failures may give a negative
    // number, which would count as true if converted to bool.
    return c.verify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                    size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                    size_t(message.size())) == 1;
}

std::optional<std::pair<QByteArray, QByteArray>> makeKeyPair()
{
    const SigningCrypto c = signingCrypto();
    if (!c.error.isEmpty()) return std::nullopt;
    SigningKey pkey(c.keygen(nullptr, nullptr, "ED25519"), c.freeKey);
    if (!pkey) return std::nullopt;
    QByteArray privateKey(signingKeyBytes, '\0');
    QByteArray publicKey(signingKeyBytes, '\0');
    // The sizes go in as the buffers' capacity and come back as the bytes written, so they must be
    // set before the calls.
    size_t privateSize = size_t(privateKey.size());
    size_t publicSize = size_t(publicKey.size());
    if (c.rawPrivateKey(pkey.get(), reinterpret_cast<unsigned char *>(privateKey.data()), &privateSize) !=
            1 ||
        c.rawPublicKey(pkey.get(), reinterpret_cast<unsigned char *>(publicKey.data()), &publicSize) != 1)
        return std::nullopt;
    return std::make_pair(privateKey, publicKey);
}

QByteArray signEd25519(const QByteArray &privateKey, const QByteArray &message)
{
    const SigningCrypto c = signingCrypto();
    if (!c.error.isEmpty()) return {};
    // The private key's length is not tested here: libcrypto returns null for an Ed25519 key that
    // is not 32 bytes, and the result is then empty.
    SigningKey pkey(c.newRawPrivateKey(EVP_PKEY_ED25519, nullptr,
                                       reinterpret_cast<const unsigned char *>(privateKey.constData()),
                                       size_t(privateKey.size())),
                    c.freeKey);
    if (!pkey) return {};
    SigningContext context(c.newContext(), c.freeContext);
    if (!context || c.signInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return {};
    QByteArray signature(64, '\0');
    // Capacity on the way in, actual length on the way out; the buffer is cut to that length
    // below.
    size_t size = size_t(signature.size());
    if (c.sign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
               reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) != 1)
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
    // Passing nothing clears the override, and builtInPublicKey falls back to the compiled key.
    keyOverride().key = key;
}

} // namespace tessel::RKUpdate
