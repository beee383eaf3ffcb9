#include "menubar/presence/PersonGate.h"

#include "menubar/presence/AppPresence.h"
#include "platform/Activation.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tessel::menubar::PersonGate {

namespace {
std::atomic<qint64> personGateWindowMs{activationWindowMs};

bool personGateOrdinaryWindowActive()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return false;
    return AppPresence::countsAsWindow(QApplication::activeWindow());
}
} // namespace

std::function<bool()> &isActive()
{
    // A process that never went through the entry (a test, a render) was not launched at login.
    static std::function<bool()> answer = [] { return true; };
    return answer;
}

std::chrono::milliseconds activationWindow()
{
    return std::chrono::milliseconds(personGateWindowMs.load());
}

void setActivationWindowForTesting(std::chrono::milliseconds window)
{
    personGateWindowMs.store(window.count() > 0 ? window.count() : activationWindowMs);
}

bool launchedAtLogin(const QStringList &args)
{
    return args.contains(QString::fromLatin1(atLoginSwitch));
}

void whenPersonOpened(std::function<void()> show, std::function<void()> otherwise)
{
    whenPersonOpened(isActive() ? isActive()() : false, std::move(show), std::move(otherwise));
}

void whenPersonOpened(bool active, std::function<void()> show, std::function<void()> otherwise)
{
    if (active) {
        if (show) show();
        return;
    }
    // The two waiters share one record; the first to run settles it.
    struct Once
    {
        bool settled = false;
        QMetaObject::Connection token;
    };
    auto once = std::make_shared<Once>();
    once->token = QObject::connect(&Activation::shared(), &Activation::appDidBecomeActive,
                                   &Activation::shared(), [once, show](QObject *) {
                                       // On X11 the tray host's embedding or the tray panel also make
                                       // the application active; only an ordinary window of ours
                                       // taking the keyboard shows that a person is there.
                                       if (once->settled || !personGateOrdinaryWindowActive()) return;
                                       once->settled = true;
                                       QObject::disconnect(once->token);
                                       if (show) show();
                                   });
    QTimer::singleShot(activationWindow(), QCoreApplication::instance(), [once, otherwise] {
        if (once->settled) return;
        once->settled = true;
        QObject::disconnect(once->token);
        if (otherwise) otherwise();
    });
}

} // namespace tessel::menubar::PersonGate
