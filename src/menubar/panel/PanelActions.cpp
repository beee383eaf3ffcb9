/*
 * Runs the panel's exits in a fixed order: the use is recorded, the panel is closed, and only then
 * does the window, link or shell callback take over. Handing over a meeting goes through
 * openCalendar, so one click records both "panel.event" and "mainwindow.open". Callbacks may be
 * empty and are tested before each call.
 */
#include "menubar/panel/PanelActions.h"

#include "calendar/alerts/PanelOpen.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/kit/JoinOpener.h"
#include "menubar/presence/AppPresence.h"
#include "platform/Clock.h"

namespace tessel::menubar::PanelActions {

void openCalendar()
{
    Stats::record(QStringLiteral("mainwindow.open"), Clock::now().toUTC());
    AppPresence &presence = AppPresence::shared();
    if (presence.openMainWindow) presence.openMainWindow();
    presence.applyPolicy();
}

void openInTessel(const DayEvent &e, const std::function<void()> &close)
{
    Stats::record(QStringLiteral("panel.event"), Clock::now().toUTC());
    if (close) close();
    openCalendar();
    calendar::PanelOpen::event(e.title, e.start);
}

void join(const DayEvent &e, const std::function<void()> &close)
{
    // Tested first, so a meeting without a link records nothing and leaves the panel open.
    if (!e.join) return;
    Stats::record(QStringLiteral("panel.join"), Clock::now().toUTC());
    if (close) close();
    JoinOpener::join(*e.join, AlertController::joinURL(*e.join, std::nullopt), e.start);
}

void openSettings(const std::function<void()> &close)
{
    if (close) close();
    if (settingsOpener()) settingsOpener()();
}

void quit()
{
    if (quitAction()) quitAction()();
}

std::function<void()> &settingsOpener()
{
    // Created on the first call and shared by reference, so assigning to the result installs the
    // callback.
    static std::function<void()> opener;
    return opener;
}

std::function<void()> &quitAction()
{
    static std::function<void()> quit;
    return quit;
}

} // namespace tessel::menubar::PanelActions
