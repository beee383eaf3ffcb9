/*
 * Records the result of a diagnostics send, passes it on and brings up the About tab at a moment
 * when the application is active. All state sits in one function-local object that the setters
 * fill with callbacks. present() either opens the tab at once or leaves a single connection
 * waiting for the next activation.
 */
#include "menubar/settings/SupportOutcome.h"

#include <QGuiApplication>
#include <QMetaObject>

namespace tessel::menubar {

namespace {
// Main thread only.
struct SupportOutcomeSeams
{
    SupportOutcome::Sink sink;
    std::function<void()> showAbout;
    // When empty, the real application state decides.
    std::function<bool()> isActive;
    QString code;
    bool failed = false;
    // Doubles as the flag for a waiting About tab: it is true while connected.
    QMetaObject::Connection pending;
};
SupportOutcomeSeams &supportOutcomeSeams()
{
    static SupportOutcomeSeams seams;
    return seams;
}

bool supportOutcomeActive()
{
    const SupportOutcomeSeams &seams = supportOutcomeSeams();
    if (seams.isActive) return seams.isActive();
    // With no GUI application the answer is inactive.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void supportOutcomeShowAbout()
{
    if (supportOutcomeSeams().showAbout) supportOutcomeSeams().showAbout();
}
} // namespace

void SupportOutcome::present(const std::optional<QString> &code)
{
    SupportOutcomeSeams &seams = supportOutcomeSeams();
    seams.code = code.value_or(QString());
    // Tells a failure from a success whose code is an empty string.
    seams.failed = !code.has_value();
    if (seams.sink) seams.sink(seams.code, seams.failed);
    if (supportOutcomeActive()) {
        supportOutcomeShowAbout();
        return;
    }
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // A second outcome before activation replaces the stored code but adds no second opening.
    if (!app || seams.pending) return;
    seams.pending =
        QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) return;
            // Disconnected before showing, so the tab opens once and not at every later
            // activation.
            QObject::disconnect(supportOutcomeSeams().pending);
            supportOutcomeSeams().pending = {};
            supportOutcomeShowAbout();
        });
}

void SupportOutcome::setSink(Sink sink)
{
    supportOutcomeSeams().sink = std::move(sink);
}
void SupportOutcome::setShowAbout(std::function<void()> show)
{
    supportOutcomeSeams().showAbout = std::move(show);
}
void SupportOutcome::setIsActive(std::function<bool()> test)
{
    supportOutcomeSeams().isActive = std::move(test);
}
QString SupportOutcome::code()
{
    return supportOutcomeSeams().code;
}
bool SupportOutcome::failed()
{
    return supportOutcomeSeams().failed;
}
bool SupportOutcome::aboutPending()
{
    return bool(supportOutcomeSeams().pending);
}

void SupportOutcome::_resetForTests()
{
    // Dropping the handle alone would leave the connection alive.
    QObject::disconnect(supportOutcomeSeams().pending);
    supportOutcomeSeams() = SupportOutcomeSeams{};
}

} // namespace tessel::menubar
