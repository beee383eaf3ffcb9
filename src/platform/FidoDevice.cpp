/*
 * Gets one assertion from a security key through libfido2 functions looked up at run time into a
 * table of pointers. The table is filled first, and a device is made only when it carries no
 * error. The device opens the key, publishes its handle under a mutex, waits for the touch, then
 * withdraws the handle before freeing it; a cancel takes the same mutex, so it meets either a live
 * handle or none. Without TESSEL_HAVE_FIDO2, only the CBOR unwrapping and the answers for an
 * absent library are built.
 */
#include "platform/FidoDevice.h"

#include "platform/OnDemandLibrary.h"

#include <QMutex>
#include <QMutexLocker>

#ifdef TESSEL_HAVE_FIDO2
#include <fido.h>
#endif

namespace tessel {

#ifdef TESSEL_HAVE_FIDO2
namespace {
// Capacity of the device list. Making, filling and freeing the list must use this same number;
// keys past the 64th are not listed.
constexpr size_t fidoManifestSize = 64;

// The libfido2 functions a ceremony needs, resolved from the library at the first ceremony; each member
// carries the library function's own name and type.
#define TESSEL_FIDO_FUNCTIONS(X)                                                                             \
    X(fido_init)                                                                                             \
    X(fido_strerr)                                                                                           \
    X(fido_dev_info_new)                                                                                     \
    X(fido_dev_info_manifest)                                                                                \
    X(fido_dev_info_path)                                                                                    \
    X(fido_dev_info_ptr)                                                                                     \
    X(fido_dev_info_free)                                                                                    \
    X(fido_dev_new)                                                                                          \
    X(fido_dev_open)                                                                                         \
    X(fido_dev_close)                                                                                        \
    X(fido_dev_free)                                                                                         \
    X(fido_dev_cancel)                                                                                       \
    X(fido_dev_get_assert)                                                                                   \
    X(fido_assert_new)                                                                                       \
    X(fido_assert_free)                                                                                      \
    X(fido_assert_set_rp)                                                                                    \
    X(fido_assert_set_clientdata_hash)                                                                       \
    X(fido_assert_set_up)                                                                                    \
    X(fido_assert_count)                                                                                     \
    X(fido_assert_authdata_ptr)                                                                              \
    X(fido_assert_authdata_len)                                                                              \
    X(fido_assert_id_ptr)                                                                                    \
    X(fido_assert_id_len)                                                                                    \
    X(fido_assert_sig_ptr)                                                                                   \
    X(fido_assert_sig_len)                                                                                   \
    X(fido_assert_user_id_ptr)                                                                               \
    X(fido_assert_user_id_len)

// The pointers are null until `fidoApi` fills them, and are used only when `error` is empty.
struct FidoApi
{
// For fido_init this gives `decltype(&::fido_init) fido_init = nullptr;`. The leading `::` names
// the library's function rather than the member being declared, and decltype only reads its type,
// so no link to the library arises here.
#define TESSEL_FIDO_MEMBER(fn) decltype(&::fn) fn = nullptr;
    TESSEL_FIDO_FUNCTIONS(TESSEL_FIDO_MEMBER)
#undef TESSEL_FIDO_MEMBER
    QString error;
};

// Looks up the whole table anew at each call and reads the error after the last lookup. The
// pointers are used after the local `library` is gone, so they count on the library staying
// loaded.
FidoApi fidoApi()
{
    OnDemandLibrary library(OnDemandLibrary::Name::fido2);
    FidoApi api;
#define TESSEL_FIDO_RESOLVE(fn) api.fn = TESSEL_LIBRARY_FUNCTION(library, fn);
    TESSEL_FIDO_FUNCTIONS(TESSEL_FIDO_RESOLVE)
#undef TESSEL_FIDO_RESOLVE
    api.error = library.error();
    return api;
}

// Copies the bytes, because libfido2 owns `data` and releases it with the assertion. Null or zero
// length gives an empty array.
QByteArray fidoBytes(const unsigned char *data, size_t length)
{
    if (!data || length == 0) return {};
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
}

QString fidoSentence(const FidoApi &api, int status)
{
    switch (status) {
    case FIDO_ERR_NO_CREDENTIALS:
        return QStringLiteral("This security key holds no passkey for this account.");
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
        return QStringLiteral("The security key was not touched in time.");
    // `getAssertion` hands the library no PIN, so a key that insists on one ends here.
    case FIDO_ERR_PIN_REQUIRED:
    case FIDO_ERR_UV_BLOCKED:
        return QStringLiteral("This security key asks for its PIN, which this app cannot enter.");
    default:
        return QStringLiteral("The security key could not sign in (%1).")
            .arg(QString::fromLatin1(api.fido_strerr(status)));
    }
}

// The system's keys through libfido2. The open key is kept under a lock while its wait runs, so a cancel
// from the main thread reaches it; a cancel that comes first stops the wait before it begins.
class SystemFidoDevice : public FidoDevice
{
public:
    explicit SystemFidoDevice(FidoApi api) : m_api(std::move(api))
    {
        // A static local runs the library's set-up once per process, with the first device's
        // pointer; later devices skip it. The init-capture copies that pointer, so the lambda
        // needs no `this`.
        static const bool initialised = [init = m_api.fido_init] {
            init(0);
            return true;
        }();
        Q_UNUSED(initialised);
    }

    std::optional<QString> firstDevice() override
    {
        fido_dev_info_t *list = m_api.fido_dev_info_new(fidoManifestSize);
        if (!list) return std::nullopt;
        // Stays 0 when no key is connected, which the manifest call still reports as FIDO_OK;
        // hence both checks below.
        size_t found = 0;
        std::optional<QString> path;
        if (m_api.fido_dev_info_manifest(list, fidoManifestSize, &found) == FIDO_OK && found > 0)
            path = QString::fromUtf8(m_api.fido_dev_info_path(m_api.fido_dev_info_ptr(list, 0)));
        // The path was copied into a QString above, because the entry's own text goes with the
        // list.
        m_api.fido_dev_info_free(&list, fidoManifestSize);
        return path;
    }

    // Each step runs only while `status` is still FIDO_OK, so the first failure falls through to
    // the shared clean-up at the end. Only the early returns before the request exists free the
    // device themselves.
    Outcome getAssertion(const QString &path, const QString &rpId, const QByteArray &clientDataHash) override
    {
        fido_dev_t *device = m_api.fido_dev_new();
        if (!device) return {std::nullopt, false, fidoSentence(m_api, FIDO_ERR_INTERNAL)};
        int status = m_api.fido_dev_open(device, path.toUtf8().constData());
        if (status != FIDO_OK) {
            m_api.fido_dev_free(&device);
            return {std::nullopt, false, fidoSentence(m_api, status)};
        }
        {
            // Checking the flag and publishing the handle form one step under the lock. A cancel
            // before it is seen here; a cancel after it finds `m_open`. Split in two, a cancel in
            // between would be lost and the wait would run on.
            QMutexLocker locker(&m_lock);
            if (m_cancelled) {
                m_api.fido_dev_close(device);
                m_api.fido_dev_free(&device);
                return {std::nullopt, true, {}};
            }
            m_open = device;
        }
        fido_assert_t *request = m_api.fido_assert_new();
        const QByteArray rp = rpId.toUtf8();
        // A request that could not be made becomes an error status, which also keeps the null
        // pointer out of the calls below.
        status = request ? m_api.fido_assert_set_rp(request, rp.constData()) : FIDO_ERR_INTERNAL;
        if (status == FIDO_OK)
            status = m_api.fido_assert_set_clientdata_hash(
                request, reinterpret_cast<const unsigned char *>(clientDataHash.constData()),
                size_t(clientDataHash.size()));
        if (status == FIDO_OK) status = m_api.fido_assert_set_up(request, FIDO_OPT_TRUE);
        // Blocks until the touch, a failure or a cancel. The lock is not held here, or `cancel`
        // could not get in.
        if (status == FIDO_OK) status = m_api.fido_dev_get_assert(device, request, nullptr);
        bool cancelled = false;
        {
            // The handle is withdrawn before it is closed and freed below, so a late `cancel`
            // cannot reach a freed device.
            QMutexLocker locker(&m_lock);
            m_open = nullptr;
            cancelled = m_cancelled;
        }
        Outcome outcome;
        // Success is tested before the cancel flag: an assertion that arrived just as the cancel
        // did is still returned. Only the first assertion is read, even if the key holds several
        // for this site.
        if (status == FIDO_OK && m_api.fido_assert_count(request) > 0) {
            const auto authenticator = unwrapByteString(fidoBytes(
                m_api.fido_assert_authdata_ptr(request, 0), m_api.fido_assert_authdata_len(request, 0)));
            PasskeyProvider::Assertion assertion;
            assertion.credentialId =
                fidoBytes(m_api.fido_assert_id_ptr(request, 0), m_api.fido_assert_id_len(request, 0));
            assertion.authenticatorData = authenticator.value_or(QByteArray());
            assertion.signature =
                fidoBytes(m_api.fido_assert_sig_ptr(request, 0), m_api.fido_assert_sig_len(request, 0));
            assertion.userId = fidoBytes(m_api.fido_assert_user_id_ptr(request, 0),
                                         m_api.fido_assert_user_id_len(request, 0));
            outcome.assertion = assertion;
        } else if (cancelled || status == FIDO_ERR_KEEPALIVE_CANCEL) {
            outcome.cancelled = true;
        } else {
            // FIDO_OK with no assertion is reported as no passkey, since FIDO_OK itself has no
            // error sentence.
            outcome.error = fidoSentence(m_api, status == FIDO_OK ? FIDO_ERR_NO_CREDENTIALS : status);
        }
        // Reached by success and failure alike once the request was attempted. Freeing accepts a
        // null request, and the device must be closed before it is freed.
        m_api.fido_assert_free(&request);
        m_api.fido_dev_close(device);
        m_api.fido_dev_free(&device);
        return outcome;
    }

    // The lock is held across the library call, so `getAssertion` cannot free the handle
    // meanwhile. The flag is never reset: once cancelled, this object refuses later waits too,
    // which is why a ceremony needs a fresh device.
    void cancel() override
    {
        QMutexLocker locker(&m_lock);
        m_cancelled = true;
        if (m_open) m_api.fido_dev_cancel(m_open);
    }

private:
    const FidoApi m_api;
    QMutex m_lock;
    // Set only from the opening of the key to the end of its wait; guarded by `m_lock`, as is
    // `m_cancelled`.
    fido_dev_t *m_open = nullptr;
    bool m_cancelled = false;
};
} // namespace
#endif

std::unique_ptr<FidoDevice> FidoDevice::system()
{
#ifdef TESSEL_HAVE_FIDO2
    FidoApi api = fidoApi();
    if (!api.error.isEmpty()) return nullptr;
    return std::make_unique<SystemFidoDevice>(std::move(api));
#else
    return nullptr;
#endif
}

// Repeats the lookup rather than remembering what `system` met, so it can be asked without calling
// `system` first.
QString FidoDevice::libraryError()
{
#ifdef TESSEL_HAVE_FIDO2
    return fidoApi().error;
#else
    return QStringLiteral("This build has no FIDO2 library.");
#endif
}

// Reads the head byte, whose top three bits are the type (2 is a byte string) and low five the
// length or its width. For 0x58 0x25 and 37 bytes: 0x58 >> 5 is 2, info is 24, one length byte
// gives 37, offset becomes 2, and 39 - 2 matches. A lone 0x40 gives an empty array, not none.
std::optional<QByteArray> FidoDevice::unwrapByteString(const QByteArray &cbor)
{
    if (cbor.isEmpty()) return std::nullopt;
    const auto head = quint8(cbor.at(0));
    if ((head >> 5) != 2) return std::nullopt; // not a byte string
    const quint8 info = head & 0x1f;
    qsizetype offset = 1;
    quint64 length = 0;
    if (info < 24) {
        length = info;
    } else if (info >= 24 && info <= 27) {
        // Info 24, 25, 26 and 27 mean 1, 2, 4 and 8 length bytes, highest first. The size check
        // comes before any of them is read.
        const int bytes = 1 << (info - 24);
        if (cbor.size() < 1 + bytes) return std::nullopt;
        // The quint8 cast stops a byte of 0x80 or more from being sign-extended over the bits
        // gathered so far. Bytes 0x01 0x00 give 256.
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | quint8(cbor.at(1 + i));
        offset += bytes;
    } else {
        return std::nullopt; // indefinite or reserved lengths
    }
    // Exact equality turns away both cut-off input and trailing bytes. `offset` is at most the
    // size here, so the subtraction cannot go negative, and comparing unsigned keeps a huge
    // eight-byte length from wrapping.
    if (length != quint64(cbor.size() - offset)) return std::nullopt;
    return cbor.mid(offset);
}

} // namespace tessel
