/*
 * Runs passkey ceremonies against a played security key whose blocking call ends only when the
 * test answers or cancels it. Each test gets a new provider, whose factory makes a key per
 * ceremony and leaves a second handle to it in a list, so the test can reach the key the provider
 * is using. Results land in a shared counter and last value, and the tests wait with the event
 * loop running until they arrive. Other tests check the signed client data, a system library that
 * cannot be loaded, and the unwrapping of CBOR byte strings.
 */
#include "platform/FidoDevice.h"
#include "platform/FidoPasskeyProvider.h"
#include "platform/OnDemandLibrary.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace tessel;

namespace {
// A security key the test plays: it waits in `getAssertion` until the test touches it or the provider
// cancels it.
class HeldKey : public FidoDevice
{
public:
    explicit HeldKey(bool connected) : m_connected(connected) {}

    // Takes no lock, because the connected flag is set in the constructor and not written again.
    std::optional<QString> firstDevice() override
    {
        if (!m_connected) return std::nullopt;
        return QStringLiteral("/dev/hidraw7");
    }
    // Blocks its caller, so the provider has to call it away from the test's thread; there, the
    // wait would also stop the code that is meant to end it.
    Outcome getAssertion(const QString &path, const QString &rpId, const QByteArray &hash) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_path = path;
        m_rpId = rpId;
        m_hash = hash;
        // Set after the arguments and under the same lock, so a test that has seen waiting() turn
        // true reads the relying party and hash of this very call.
        m_waiting = true;
        m_changed.notify_all();
        // The condition is tested before sleeping, so an answer or a cancel that came first ends
        // the wait at once. The lock is released during the sleep, which lets answer() and
        // cancel() in.
        m_changed.wait(lock, [this] { return m_answer.has_value() || m_cancelled; });
        m_waiting = false;
        // An answer wins over a cancel when both are there.
        if (m_answer) return *m_answer;
        // No assertion and no error sentence; the flag between them marks the call as cancelled.
        return {std::nullopt, true, {}};
    }
    void cancel() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Stays set for the life of the key, so a cancel that arrives before getAssertion still
        // ends it.
        m_cancelled = true;
        m_changed.notify_all();
    }

    void answer(const Outcome &outcome)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_answer = outcome;
        m_changed.notify_all();
    }
    bool waiting()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_waiting;
    }
    bool cancelled()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_cancelled;
    }
    QString rpId()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_rpId;
    }
    QByteArray hash()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_hash;
    }

private:
    bool m_connected;
    // Guards the answer, both flags and the recorded arguments, which the test and the provider's
    // call reach from different threads.
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<Outcome> m_answer;
    bool m_cancelled = false;
    bool m_waiting = false;
    QString m_path;
    QString m_rpId;
    QByteArray m_hash;
};

// Callbacks hold this through their own shared pointer, so a late answer writes to the record of
// its own ceremony's test and not to freed memory or the next test's count.
struct Answers
{
    int count = 0;
    PasskeyProvider::Result last;
};
} // namespace

// The FIDO2 passkey provider over a key the test plays: the touch dialog, a touch, Cancel, a replaced
// ceremony, no key, and the client data it signs.
class tst_FidoPasskeyProvider : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_keys.clear();
        m_connected = true;
        // The factory reads m_connected when a ceremony starts, not here, so a test can still
        // unplug the key after init().
        m_provider = std::make_unique<FidoPasskeyProvider>([this] {
            auto key = std::make_shared<HeldKey>(m_connected);
            m_keys << key;
            return key;
        });
        m_answers = std::make_shared<Answers>();
    }
    // Also runs after a failed check, when a key may still be held in its wait. The keys are
    // cancelled before the provider goes, so that no call stays blocked with nobody left to end
    // it; the pause then lets queued events run.
    void cleanup()
    {
        for (const auto &key : m_keys)
            key->cancel();
        m_provider.reset();
        QTest::qWait(50);
    }

    void clientDataInTheWebAuthnOrder()
    {
        // The bytes fb ff are "+/8=" in plain base64 and "-_8" in the URL form without padding, so
        // this challenge tells the two apart. The comparison is byte for byte because the key
        // signs a hash of this text, where field order counts.
        const QByteArray data =
            FidoPasskeyProvider::clientData(QStringLiteral("hub.test"), QByteArray("\xfb\xff", 2));
        const QByteArray expected =
            R"({"type":"webauthn.get","challenge":"-_8","origin":"https://hub.test"})";
        QCOMPARE(data, expected);
        QVERIFY(QJsonDocument::fromJson(data).isObject());
        // A quote in the name has to be escaped: unescaped, it would end the string early, the
        // parse would fail and the origin would read back empty.
        const QByteArray quoted = FidoPasskeyProvider::clientData(QStringLiteral("a\"b"), {});
        QCOMPARE(QJsonDocument::fromJson(quoted).object().value("origin").toString(),
                 QStringLiteral("https://a\"b"));
    }

    void aTouchAnswersTheAssertion()
    {
        QWidget window;
        window.show();
        start(&window);
        // The pointer clears itself if the dialog is deleted, which the wait for its closing
        // further down relies on.
        QPointer<QDialog> dialog = m_provider->dialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->findChild<QLabel *>()->text() ==
                QStringLiteral("Touch your security key to sign in."));
        QCOMPARE(dialog->findChild<QDialogButtonBox *>()->buttons().first()->text(),
                 QStringLiteral("Cancel"));
        // The sentence and the button lie wholly inside the dialog, one above the other.
        const QRect line = dialog->findChild<QLabel *>()->geometry();
        // The button's own geometry is relative to the button box, so its corner is mapped to the
        // dialog before it is compared with the label.
        const QRect cancel(
            dialog->findChild<QDialogButtonBox *>()->buttons().first()->mapTo(dialog, QPoint()),
            dialog->findChild<QDialogButtonBox *>()->buttons().first()->size());
        QVERIFY(dialog->rect().contains(line));
        QVERIFY(dialog->rect().contains(cancel));
        QVERIFY(line.bottom() < cancel.top());
        const test::ShotFolder shots(QStringLiteral("tst_FidoPasskeyProvider"));
        QVERIFY(dialog->grab().save(shots.file(QStringLiteral("touch-dialog.png"))));
        std::shared_ptr<HeldKey> key = m_keys.first();
        QVERIFY(QTest::qWaitFor([&key] { return key->waiting(); }, tessel::test::mustComeMs));
        QCOMPARE(key->rpId(), QStringLiteral("hub.test"));
        // Built from the same relying party and challenge that start() passes, so it shows that
        // the key is given the SHA-256 of the client data and not the raw challenge.
        QCOMPARE(key->hash(), QCryptographicHash::hash(FidoPasskeyProvider::clientData("hub.test", "chal"),
                                                       QCryptographicHash::Sha256));
        // The key's answer holds no client data; the provider has to add it, as checked below.
        key->answer({PasskeyProvider::Assertion{"id", {}, "auth", "sig", "user"}, false, {}});
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QVERIFY(m_answers->last.assertion);
        QCOMPARE(m_answers->last.assertion->signature, QByteArray("sig"));
        // The client data the key signed travels with the assertion.
        QCOMPARE(m_answers->last.assertion->clientDataJSON,
                 FidoPasskeyProvider::clientData("hub.test", "chal"));
        QVERIFY(
            QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); }, tessel::test::mustComeMs));
        QVERIFY(!m_provider->dialog());
    }

    void cancelInTheDialogIsADismissal()
    {
        start(nullptr);
        QDialog *dialog = m_provider->dialog();
        QVERIFY(dialog);
        // With no window to block, the dialog blocks the whole application; with a parent it is
        // only window modal.
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        std::shared_ptr<HeldKey> key = m_keys.first();
        QVERIFY(QTest::qWaitFor([&key] { return key->waiting(); }, tessel::test::mustComeMs));
        dialog->findChild<QDialogButtonBox *>()->buttons().first()->click();
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QVERIFY(m_answers->last.dismissed);
        QVERIFY(!m_answers->last.assertion);
        // The click has to reach the key as well, or its call would go on waiting for a touch.
        QVERIFY(key->cancelled());
        // The cancelled key returns an outcome of its own. The pause gives it time to arrive, and
        // it must not become a second answer.
        QTest::qWait(100);
        QCOMPARE(m_answers->count, 1);
    }

    void aKeyErrorIsASentence()
    {
        start(nullptr);
        std::shared_ptr<HeldKey> key = m_keys.first();
        QVERIFY(QTest::qWaitFor([&key] { return key->waiting(); }, tessel::test::mustComeMs));
        // The key's sentence has to reach the caller unchanged, and as an error, not as a
        // dismissal.
        key->answer(
            {std::nullopt, false, QStringLiteral("This security key holds no passkey for this account.")});
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QCOMPARE(m_answers->last.error,
                 QStringLiteral("This security key holds no passkey for this account."));
        QVERIFY(!m_answers->last.dismissed);
    }

    void aReplacedCeremonyAnswersNothing()
    {
        start(nullptr);
        QPointer<QDialog> first = m_provider->dialog();
        std::shared_ptr<HeldKey> firstKey = m_keys.first();
        QVERIFY(QTest::qWaitFor([&firstKey] { return firstKey->waiting(); }, tessel::test::mustComeMs));
        // Cancelling through the provider is the caller's own act, so it is silent: the key is
        // released and the dialog closes, but no answer comes, unlike the dialog's Cancel button.
        m_provider->cancel();
        QVERIFY(firstKey->cancelled());
        QVERIFY(QTest::qWaitFor([first] { return !first || !first->isVisible(); }, tessel::test::mustComeMs));
        QTest::qWait(100);
        QCOMPARE(m_answers->count, 0);
        // A new ceremony runs on its own key.
        start(nullptr);
        // A second key is needed because the first one stays cancelled and would end a new call at
        // once.
        QCOMPARE(m_keys.size(), 2);
        QVERIFY(QTest::qWaitFor([this] { return m_keys.last()->waiting(); }, tessel::test::mustComeMs));
        m_keys.last()->answer({PasskeyProvider::Assertion{"id", {}, "auth", "sig", {}}, false, {}});
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QVERIFY(m_answers->last.assertion);
    }

    void noKeyFailsAtOnce()
    {
        // Set before start(), since the factory copies it into the key it makes there.
        m_connected = false;
        start(nullptr);
        QVERIFY(!m_provider->dialog());
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QCOMPARE(m_answers->last.error, QStringLiteral("No security key is connected."));
    }

    // libfido2 is opened at the first ceremony; a system without it has no device and the default provider
    // reports itself unavailable, naming the library.
    void aMissingLibraryMakesPasskeysUnavailable()
    {
        OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::fido2, "libtessel-absent.so.0");
        // Drops the current provider, so that current() below gives the default one and not one
        // set earlier.
        PasskeyProvider::setCurrent({});
        QCOMPARE(FidoDevice::system(), nullptr);
        const QString why = PasskeyProvider::unavailableReason();
        auto answers = m_answers;
        PasskeyProvider::current()->getAssertion(QStringLiteral("hub.test"), QByteArray("chal"), nullptr,
                                                 [answers](const PasskeyProvider::Result &result) {
                                                     ++answers->count;
                                                     answers->last = result;
                                                 });
        // The real name goes back before the checks that follow, because a failing check returns
        // from the test and would leave the override to later ones. The answer awaited below must
        // still carry the reason found while the library was absent.
        OnDemandLibrary::setSonameForTests(OnDemandLibrary::Name::fido2, {});
        PasskeyProvider::setCurrent({});
        // Only the start is compared, as the loader's own text in the brackets differs between
        // systems.
        QVERIFY2(
            why.startsWith(QStringLiteral("Passkeys need FIDO2 security key support, which is not available: "
                                          "The system library libtessel-absent.so.0 could not be loaded (")),
            qPrintable(why));
        QVERIFY(QTest::qWaitFor([this] { return m_answers->count == 1; }, tessel::test::mustComeMs));
        QCOMPARE(m_answers->last.error, why);
        QVERIFY(!m_answers->last.assertion);
        QVERIFY(!m_answers->last.dismissed);
        // With the library back, a device is there to ask.
        if (!FidoDevice::libraryError().isEmpty()) QSKIP("this system has no FIDO2 library");
        QVERIFY(FidoDevice::system() != nullptr);
        QCOMPARE(PasskeyProvider::unavailableReason(), QString());
    }

    void byteStrings_data()
    {
        QTest::addColumn<QByteArray>("cbor");
        // Holds no value where the input must be refused, which is distinct from an empty byte
        // string.
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        // The top three bits of the first byte give the CBOR type, 2 for a byte string, and the
        // low five the length: 0x43 is a byte string of 3. The literal is split because a, b and c
        // are hex digits and would be read into the escape.
        QTest::addRow("short") << QByteArray("\x43"
                                             "abc")
                               << std::optional<QByteArray>("abc");
        // 0x58 says that one length byte follows, and 0x25 is 37.
        QTest::addRow("one length byte")
            << QByteArray("\x58\x25") + QByteArray(37, 'a') << std::optional<QByteArray>(QByteArray(37, 'a'));
        // 0x59 announces two length bytes, high byte first: 01 00 is 256. The explicit size of 3
        // keeps the zero byte, where a plain C string would stop.
        QTest::addRow("two length bytes") << QByteArray("\x59\x01\x00", 3) + QByteArray(256, 'b')
                                          << std::optional<QByteArray>(QByteArray(256, 'b'));
        // Claims 0x30, or 48, bytes with only 2 behind it.
        QTest::addRow("length past the end") << QByteArray("\x58\x30"
                                                           "ab")
                                             << std::optional<QByteArray>();
        // 0x63 has a valid length of 3 but type 3, text, so it is refused for its type alone.
        QTest::addRow("a text string") << QByteArray("\x63"
                                                     "abc")
                                       << std::optional<QByteArray>();
        QTest::addRow("empty") << QByteArray() << std::optional<QByteArray>();
    }
    void byteStrings()
    {
        QFETCH(QByteArray, cbor);
        QFETCH(std::optional<QByteArray>, bytes);
        QCOMPARE(FidoDevice::unwrapByteString(cbor), bytes);
    }

private:
    // Starts a ceremony with the fixed relying party and challenge that the tests' expected values
    // repeat. The callback captures the record itself and not the test object, so it stays tied to
    // the test that started it.
    void start(QWidget *window)
    {
        auto answers = m_answers;
        m_provider->getAssertion(QStringLiteral("hub.test"), QByteArray("chal"), window,
                                 [answers](const PasskeyProvider::Result &result) {
                                     ++answers->count;
                                     answers->last = result;
                                 });
    }

    std::unique_ptr<FidoPasskeyProvider> m_provider;
    // In order of creation: the first is the first ceremony's key, the last the newest one's.
    QList<std::shared_ptr<HeldKey>> m_keys;
    bool m_connected = true;
    std::shared_ptr<Answers> m_answers;
};

QTEST_MAIN(tst_FidoPasskeyProvider)
#include "tst_FidoPasskeyProvider.moc"
