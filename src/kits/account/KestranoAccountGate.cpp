/*
 * Keeps one process-wide switch, shut at the start, that tells account code whether it may go on,
 * together with counts of refusals and keychain calls. admit answers and counts the refusals,
 * noteKeychainCall records the calls, and openForTheRunningApp opens the gate; no function here
 * shuts it again. selfTest compares the counts before and after account reads to show that a shut
 * gate keeps them off the keychain.
 */
#include "kits/account/KestranoAccountGate.h"

#include "kits/account/KestranoLog.h"
#include "kits/account/KestranoPro.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace tessel::KestranoAccountGate {

namespace {
// The fields are read and written with `lock` held. The mutex is not recursive, so code holding it
// must not call the functions below.
struct GateState
{
    QMutex lock;
    bool open = false;
    bool warned = false;
    qint64 refusals = 0;
    qint64 keychainCalls = 0;
};

GateState &gateState()
{
    static GateState state;
    return state;
}
} // namespace

bool isOpen()
{
    QMutexLocker lock(&gateState().lock);
    return gateState().open;
}

qint64 refusals()
{
    QMutexLocker lock(&gateState().lock);
    return gateState().refusals;
}

qint64 keychainCalls()
{
    QMutexLocker lock(&gateState().lock);
    return gateState().keychainCalls;
}

void openForTheRunningApp()
{
    {
        QMutexLocker lock(&gateState().lock);
        gateState().open = true;
    }
    // Queued after the lock is released, so the check runs from the application's event loop and
    // finds the gate open.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { KestranoPro::keyringLaunchCheck(); }, Qt::QueuedConnection);
}

// The label is a function so that its text is built just for the refusal that gets logged; later
// refusals are counted silently.
bool admit(const std::function<QString()> &label)
{
    bool wasWarned = false;
    {
        QMutexLocker lock(&gateState().lock);
        if (gateState().open) return true;
        ++gateState().refusals;
        // Reading and setting the flag under one lock means that two threads refused together
        // still produce one log line.
        wasWarned = gateState().warned;
        gateState().warned = true;
    }
    if (wasWarned) return false;
    // Runs outside the lock, because the label is the caller's code and might ask the gate
    // something itself.
    KestranoLog::write(
        QStringLiteral("KestranoAccount: the account gate is shut in this process, so \"%1\" was answered as "
                       "signed out and the keychain was not read. That is correct for a CLI, selftest or "
                       "render run. If this IS the running app, call "
                       "KestranoAccountGate.openForTheRunningApp() on the launch path, after the "
                       "command-line dispatch and before the app object is created.")
            .arg(label ? label() : QString()));
    return false;
}

void noteKeychainCall()
{
    QMutexLocker lock(&gateState().lock);
    ++gateState().keychainCalls;
}

// Returns the number of failed checks, also when no `check` is given. It needs a shut gate and
// leaves it shut.
int selfTest(const std::function<void(const QString &label, bool passed)> &check)
{
    int failed = 0;
    auto report = [&](const QString &label, bool passed) {
        if (!passed) ++failed;
        if (check) check(label, passed);
    };

    // An existing configuration is kept; the placeholder names serve a process that has none.
    if (!KestranoPro::isConfigured())
        KestranoPro::configure(QStringLiteral("kestrano-account-gate-selftest"),
                               QStringLiteral("kestranogateselftest"));

    const bool openAtFirst = isOpen();
    report(QStringLiteral("the gate is SHUT on this path (only an app's launch line opens it)"),
           !openAtFirst);
    if (isOpen()) {
        report(QStringLiteral("NOT MEASURED: the gate is open, so the closed-path checks were not run"),
               false);
        // Two when the gate was open from the start, since both reports failed; one when it opened
        // between the two readings.
        return openAtFirst ? 2 : 1;
    }

    // The control comes first: a counter that did not move at all would also show zero calls at
    // the end, and the last check would prove nothing.
    const qint64 k0 = keychainCalls();
    (void)KestranoPro::absentKeychainProbeForSelfTest();
    const qint64 k1 = keychainCalls();
    report(QStringLiteral("the control reaches SecItemCopyMatching and the counter moves (%1 -> %2)")
               .arg(k0)
               .arg(k1),
           k1 == k0 + 1);

    // Taken after the control, so its one keychain call is not charged to the reads below.
    const qint64 k2 = keychainCalls();
    const qint64 r0 = refusals();

    struct ShutRead
    {
        const char *name;
        std::function<bool()> call;
    };
    const QList<ShutRead> reads = {
        {"signedIn", [] { return !KestranoPro::signedIn(); }},
        {"email", [] { return KestranoPro::email().isEmpty(); }},
        {"token", [] { return !KestranoPro::token().has_value(); }},
        {"syncToken", [] { return !KestranoPro::syncToken().has_value(); }},
        {"signedInLine",
         [] { return KestranoPro::signedInLine() == QLatin1String(KestranoPro::notSignedInLine); }},
        {"signOut",
         [] {
             // Gives no answer to compare, so it is judged by the refusal and keychain counts
             // alone.
             KestranoPro::signOut();
             return true;
         }},
    };
    for (const ShutRead &read : reads) {
        const QString name = QString::fromLatin1(read.name);
        const qint64 rb = refusals();
        const bool answered = read.call();
        report(QStringLiteral("a shut gate answers %1 without the keychain").arg(name), answered);
        const qint64 n = refusals() - rb;
        report(QStringLiteral("and counted 1 refusal for %1 (got %2)").arg(name).arg(n), n == 1);
    }

    // The 6 is the number of entries in `reads`: starting from 2 refusals, 8 are expected. An
    // added entry has to raise it in both places. The counters are process-wide, so account reads
    // on another thread would disturb the result.
    const qint64 n = refusals();
    report(QStringLiteral("the refusal count is exactly what the reads above cost (%1 of %2)")
               .arg(n)
               .arg(r0 + 6),
           n == r0 + 6);
    const qint64 d = keychainCalls() - k2;
    report(
        QStringLiteral("NOTHING above touched the account keychain (%1 calls; this goes red if the gate is "
                       "removed from kcLoad/kcSave)")
            .arg(d),
        d == 0);
    return failed;
}

} // namespace tessel::KestranoAccountGate
