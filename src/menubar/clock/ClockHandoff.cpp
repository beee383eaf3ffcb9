#include "menubar/clock/ClockHandoff.h"

#include "menubar/clock/BrimwellDefaults.h"
#include "menubar/clock/BrimwellState.h"
#include "platform/AppBundle.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

namespace tessel::menubar {

namespace {
std::optional<bool> &clockHandoffLastClaim()
{
    static std::optional<bool> claim;
    return claim;
}
// The claim publishSoon left for the loop's next turn, until published.
std::optional<bool> &clockHandoffSoonClaim()
{
    static std::optional<bool> claim;
    return claim;
}
// A claim in the defaults that has not reached their file yet: its signal is owed.
bool &clockHandoffOwed()
{
    static bool owed = false;
    return owed;
}
std::atomic<int> clockHandoffMainThreadReads{0};

void clockHandoffCountRead()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) ++clockHandoffMainThreadReads;
}
} // namespace

bool ClockHandoff::brimwellRunning()
{
    clockHandoffCountRead();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(QString::fromLatin1(brimwellBundle)).value();
}

bool ClockHandoff::brimwellInstalled()
{
    if (brimwellRunning()) return true;
    return !QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QString::fromLatin1(desktopEntry))
                .isEmpty();
}

bool ClockHandoff::brimwellShowsClock()
{
    if (!brimwellRunning()) return false;
    clockHandoffCountRead();
    const auto domain = BrimwellDefaults::read();
    if (!domain) return true;
    const QVariant enabled = domain->value(QStringLiteral("clockEnabled"));
    if (enabled.typeId() != QMetaType::Bool) return true;
    return enabled.toBool();
}

namespace {
void clockHandoffAnnounce()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(ClockHandoff::signalPath),
                                                     QString::fromLatin1(ClockHandoff::signalInterface),
                                                     QString::fromLatin1(ClockHandoff::signalName));
    signal << AppBundle::identifier();
    bus.send(signal);
}

// Brimwell reads the claim from our defaults file when it hears the signal, so the signal never goes
// ahead of the file: a claim the flush could not write is announced after the write that lands it.
void clockHandoffAnnounceOnceSaved()
{
    Defaults &defaults = Defaults::standard();
    const QString key = QString::fromLatin1(ClockHandoff::ownerKey);
    clockHandoffOwed() = defaults.hasUnsavedChange(key);
    if (!clockHandoffOwed()) {
        clockHandoffAnnounce();
        return;
    }
    static bool listening = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (listening || !app) return;
    listening = true;
    QObject::connect(&defaults, &Defaults::saved, app, [key] {
        if (!clockHandoffOwed() || Defaults::standard().hasUnsavedChange(key)) return;
        clockHandoffOwed() = false;
        clockHandoffAnnounce();
    });
}
} // namespace

void ClockHandoff::publish(bool owner, bool force)
{
    clockHandoffSoonClaim().reset();
    auto &last = clockHandoffLastClaim();
    if (!force && last && *last == owner) return;
    last = owner;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QString::fromLatin1(ownerKey), owner);
    // A write landing meanwhile tells nobody: the claim is announced here.
    clockHandoffOwed() = false;
    defaults.sync();
    clockHandoffAnnounceOnceSaved();
}

void ClockHandoff::handBack()
{
    clockHandoffSoonClaim().reset();
    clockHandoffLastClaim() = false;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QString::fromLatin1(ownerKey), false);
    clockHandoffOwed() = false;
    // No later turn of the loop would announce it: it goes out after the end's one bounded wait for the
    // settings folder, whether or not another process held the folder through it.
    (void)defaults.syncPatiently();
    clockHandoffAnnounce();
}

void ClockHandoff::publishSoon(bool owner)
{
    auto &soon = clockHandoffSoonClaim();
    const auto &last = clockHandoffLastClaim();
    if (last && *last == owner) {
        soon.reset();
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        publish(owner, false);
        return;
    }
    Defaults::standard().setValue(QString::fromLatin1(ownerKey), owner);
    const bool queued = soon.has_value();
    soon = owner;
    if (!queued)
        QTimer::singleShot(0, app, [] {
            if (const std::optional<bool> claim = clockHandoffSoonClaim()) publish(*claim, false);
        });
}

void ClockHandoff::watch(QObject *context, const std::function<void()> &handler)
{
    QObject::connect(&BrimwellState::shared(), &BrimwellState::updated, context, handler);
}

int ClockHandoff::mainThreadReads()
{
    return clockHandoffMainThreadReads.load();
}

void ClockHandoff::forgetLastClaim()
{
    clockHandoffLastClaim().reset();
    clockHandoffSoonClaim().reset();
    clockHandoffOwed() = false;
}

} // namespace tessel::menubar
