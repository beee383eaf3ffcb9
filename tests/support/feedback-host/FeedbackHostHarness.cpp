// The tests' embedding program for the feedback hub's host mode: it starts host mode the way an
// embedding program would and, on standard error, tells the test what it cannot read from the wire:
// "owner <pid>" when the owner changes and "composer <intent> <picture bytes|none>" when a composer
// window opens.
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackExternalHost.h"
#include "kits/feedback/FeedbackIntent.h"
#include "kits/feedback/FeedbackView.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    auto *watch = new QTimer(&app);
    QObject::connect(watch, &QTimer::timeout, &app, [] {
        static std::optional<qint32> owner;
        static QPointer<QWidget> composer;
        if (tessel::FeedbackExternalHost::ownerPID() != owner) {
            owner = tessel::FeedbackExternalHost::ownerPID();
            std::fprintf(stderr, "owner %d\n", owner.value_or(0));
        }
        QWidget *open = tessel::FeedbackComposerWindow::openWindow();
        if (open && open != composer) {
            composer = open;
            const auto &state = tessel::FeedbackComposerWindow::openView()->state();
            std::fprintf(stderr, "composer %s %s\n", qPrintable(state.intent.id()),
                         state.screenshot ? qPrintable(QString::number(state.screenshot->size())) : "none");
        }
        std::fflush(stderr);
    });
    watch->start(20);
    tessel::FeedbackExternalHost::run();
}
