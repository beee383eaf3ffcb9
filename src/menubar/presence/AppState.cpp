/*
 * Seeds the observable state once from the stored alert settings, then lets each setter update a
 * field and emit its signal when the value really changed. The alert style and main switch setters
 * go further and write through to AlertController and Stats on every call. The login pair is never
 * taken from the defaults: it comes from asking LoginItemGate, so it stays unknown until
 * refreshLogin or setLogin runs.
 */
#include "menubar/presence/AppState.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/presence/LoginItemGate.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QDateTime>

namespace tessel::menubar {

namespace {
const QString menuBarShowsNextKey = QStringLiteral("menuBarShowsNext");
}

AppState &AppState::shared()
{
    static AppState state;
    return state;
}

std::unique_ptr<AppState> AppState::makeForTesting()
{
    return std::unique_ptr<AppState>(new AppState);
}

AppState::AppState()
    : m_macOn(AlertController::macOn()), m_quietOnCall(AlertController::quietOnCall()),
      m_zoomInApp(AlertController::openZoomInApp()), m_alertStyle(AlertController::style()),
      m_menuText(Defaults::standard().boolOr(menuBarShowsNextKey, true))
{
}

void AppState::setSupportCode(const QString &code)
{
    if (m_supportCode == code) return;
    m_supportCode = code;
    emit supportCodeChanged();
}

void AppState::setSupportFailed(bool failed)
{
    if (m_supportFailed == failed) return;
    m_supportFailed = failed;
    emit supportFailedChanged();
}

void AppState::setSending(bool sending)
{
    if (m_sending == sending) return;
    m_sending = sending;
    emit sendingChanged();
}

void AppState::setQuietOnCall(bool on)
{
    if (m_quietOnCall == on) return;
    m_quietOnCall = on;
    emit quietOnCallChanged();
}

void AppState::setZoomInApp(bool on)
{
    if (m_zoomInApp == on) return;
    m_zoomInApp = on;
    emit zoomInAppChanged();
}

void AppState::setMenuText(bool on)
{
    if (m_menuText == on) return;
    m_menuText = on;
    emit menuTextChanged();
}

void AppState::setAlertStyle(const QString &style)
{
    if (m_alertStyle != style) {
        m_alertStyle = style;
        emit alertStyleChanged();
    }
    // Outside the comparison, so choosing the style already shown still stores it.
    AlertController::setStyle(m_alertStyle);
    Stats::record(QStringLiteral("rules.change"), Clock::now().toUTC());
}

void AppState::setMacOn(bool on)
{
    if (m_macOn != on) {
        m_macOn = on;
        emit macOnChanged();
    }
    // Stored before the tick below, so a tick that reads the switch finds the new value.
    AlertController::setMacOn(on);
    const QDateTime now = Clock::now().toUTC();
    Stats::record(on ? QStringLiteral("alerts.on") : QStringLiteral("alerts.off"), now);
    if (on) Stats::funnel(QStringLiteral("onboarding"), QStringLiteral("turned-on"), now);
    AlertController::shared().tick(now);
}

void AppState::setLoginState(bool on, bool known)
{
    // The known flag goes first, so a listener to loginOnChanged already reads the matching
    // loginKnown.
    if (m_loginKnown != known) {
        m_loginKnown = known;
        emit loginKnownChanged();
    }
    if (m_loginOn != on) {
        m_loginOn = on;
        emit loginOnChanged();
    }
}

void AppState::refreshLogin()
{
    const auto status = LoginItemGate::status();
    // Without an answer both flags become false; a status such as requiresApproval gives on =
    // false, known = true.
    setLoginState(status && *status == LoginItemGate::Status::enabled, status.has_value());
}

void AppState::setLogin(bool on)
{
    // A choice made by hand uses up the once-only default, so LoginDefault::applyOnce will not
    // register again at a later launch.
    Defaults::standard().setValue(QString::fromLatin1(LoginDefault::appliedKey), true);
    if (on)
        (void)LoginItemGate::registerItem();
    else
        (void)LoginItemGate::unregisterItem();
    // The outcomes above are dropped because the state is read back here, showing what the system
    // reports rather than what was asked.
    refreshLogin();
}

} // namespace tessel::menubar
