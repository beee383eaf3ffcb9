/*
 * Runs one of two callbacks according to whether a person opened the program. If the answer is
 * already yes, show runs inside the call. Otherwise the activation signal and a timer of
 * activationWindowMs race; the winner settles the shared record and removes the connection, so at
 * most one callback runs.
 */
#include "menubar/shell/PersonGate.h"

#include "menubar/shell/Entry.h"
#include "platform/Activation.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace tessel::menubar::PersonGate {

std::function<bool()> &isActive()
{
    // Handed out by reference, so a caller can replace it; an emptied function counts as not
    // active.
    static std::function<bool()> answer = [] { return !launchedAtLogin(Entry::args()); };
    return answer;
}

bool launchedAtLogin(const QStringList &args) { return args.contains(QString::fromLatin1(atLoginSwitch)); }

void whenPersonOpened(std::function<void()> show, std::function<void()> otherwise)
{
    whenPersonOpened(isActive() ? isActive()() : false, std::move(show), std::move(otherwise));
}

void whenPersonOpened(bool active, std::function<void()> show, std::function<void()> otherwise)
{
    if (active) {
        if (show)
            show();
        return;
    }
    // The two waiters share one record; the first to run settles it.
    struct Once
    {
        bool settled = false;
        QMetaObject::Connection token;
    };
    auto once = std::make_shared<Once>();
    once->token = QObject::connect(&Activation::shared(), &Activation::appDidBecomeActive, &Activation::shared(),
                                   [once, show](QObject *) {
                                       if (once->settled)
                                           return;
                                       // Settled before show runs: if show opens a nested event
                                       // loop, the timer can fire inside it and must find the race
                                       // over.
                                       once->settled = true;
                                       QObject::disconnect(once->token);
                                       if (show)
                                           show();
                                   });
    QTimer::singleShot(activationWindowMs, QCoreApplication::instance(), [once, otherwise] {
        if (once->settled)
            return;
        once->settled = true;
        QObject::disconnect(once->token);
        if (otherwise)
            otherwise();
    });
}

} // namespace tessel::menubar::PersonGate
