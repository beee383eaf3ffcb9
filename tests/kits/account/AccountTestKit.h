#pragma once

// Helpers shared by the account kit's tests: tokens with chosen claims, the calendar's account set-up,
// a fresh in-memory keychain, and waiting for main-thread answers.

#include "kits/account/KestranoAccountGate.h"
#include "kits/account/KestranoPro.h"
#include "platform/Keychain.h"
#include "platform/MemoryKeychain.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>

namespace tessel::test {

// A two-piece token "<base64url claims>.<signature>".
inline QString accountToken(const QJsonObject &claims, const QString &signature = QStringLiteral("c2ln"))
{
    return QString::fromLatin1(
               QJsonDocument(claims)
                   .toJson(QJsonDocument::Compact)
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QLatin1Char('.') + signature;
}

// Installs an empty in-memory keychain whose default access group is `group`.
inline std::shared_ptr<MemoryKeychain>
freshKeychain(const QString &group = QStringLiteral("ABCDE12345.com.x"))
{
    auto keychain = std::make_shared<MemoryKeychain>(group);
    Keychain::setBackend(keychain);
    return keychain;
}

// Sets the account kit up as the calendar's, talking to the hub at `hub`, with the account gate open.
inline void useCalendarAccount(const QString &hub)
{
    KestranoPro::configure(QStringLiteral("tessel-calendar"), QStringLiteral("tesselcalendar"));
    KestranoPro::setHub(hub);
    KestranoAccountGate::openForTheRunningApp();
}

// The stored value of one session item, empty when absent.
inline QString sessionItem(const MemoryKeychain &keychain, const QString &account)
{
    const auto item = keychain.find(KestranoPro::service(), account);
    return item ? QString::fromUtf8(item->data) : QString();
}

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = tessel::test::mustComeMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Lets queued main-thread work run, and the work it handed to the keychain's worker (with the answers
// that work sends back), so nothing started earlier lands in the next test.
inline void drainMain()
{
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        auto idle = std::make_shared<std::atomic<bool>>(false);
        Keychain::runOnWorker([idle] { *idle = true; });
        if (!QTest::qWaitFor([idle] { return idle->load(); }, tessel::test::mustComeMs))
            QTest::qFail("the keychain's worker never came idle", __FILE__, __LINE__);
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace tessel::test
