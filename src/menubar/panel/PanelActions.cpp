#include "menubar/panel/PanelActions.h"

#include "calendar/alerts/PanelOpen.h"
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/presence/AppPresence.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "platform/Platform.h"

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

void join(const JoinLink &link, const std::function<void()> &close)
{
    Stats::record(QStringLiteral("panel.join"), Clock::now().toUTC());
    if (close) close();
    const auto url = AlertController::joinURL(link, std::nullopt);
    if (!url) {
        notice()(QString::fromLatin1(joinFailedTitle), joinRefusedText(link));
        return;
    }
    // The launcher's answer comes later: a desktop without a browser still starts it.
    urlOpener()(*url, [url = *url, link](bool opened) {
        if (opened) return;
        Platform::copy(url.toString());
        notice()(QString::fromLatin1(joinFailedTitle), joinUnopenedText(link));
    });
}

QString joinRefusedText(const JoinLink &link)
{
    return QStringLiteral("The %1 link is not a secure web address, so it was not opened.").arg(link.name);
}

QString joinUnopenedText(const JoinLink &link)
{
    return QStringLiteral("No browser opened the %1 link. It is on the clipboard: paste it into a browser "
                          "to join.")
        .arg(link.name);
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

UrlOpener &urlOpener()
{
    static UrlOpener opener = [](const QUrl &url, std::function<void(bool)> done) {
        DesktopOpener::shared().open(url, &DesktopOpener::shared(), std::move(done));
    };
    return opener;
}

std::function<void(const QString &, const QString &)> &notice()
{
    static std::function<void(const QString &, const QString &)> show = [](const QString &title,
                                                                           const QString &text) {
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
    };
    return show;
}

std::function<void()> &settingsOpener()
{
    static std::function<void()> opener;
    return opener;
}

std::function<void()> &quitAction()
{
    static std::function<void()> quit;
    return quit;
}

} // namespace tessel::menubar::PanelActions
