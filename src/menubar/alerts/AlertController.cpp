#include "menubar/alerts/AlertController.h"

#include "platform/Defaults.h"

namespace tessel::menubar {

namespace {
const QString macOnKey = QStringLiteral("alertsOnThisMac");
const QString quietOnCallKey = QStringLiteral("quietOnCall");
const QString zoomKey = QStringLiteral("openZoomInApp");
const QString styleKey = QStringLiteral("alertStyle");
} // namespace

AlertController &AlertController::shared()
{
    static AlertController controller;
    return controller;
}

bool AlertController::macOn() { return Defaults::standard().boolOr(macOnKey, false); }
void AlertController::setMacOn(bool on) { Defaults::standard().setValue(macOnKey, on); }
bool AlertController::quietOnCall() { return Defaults::standard().boolOr(quietOnCallKey, true); }
void AlertController::setQuietOnCall(bool on) { Defaults::standard().setValue(quietOnCallKey, on); }
bool AlertController::openZoomInApp() { return Defaults::standard().boolOr(zoomKey, true); }
void AlertController::setOpenZoomInApp(bool on) { Defaults::standard().setValue(zoomKey, on); }
QString AlertController::style() { return Defaults::standard().stringOr(styleKey, QStringLiteral("card")); }
void AlertController::setStyle(const QString &style) { Defaults::standard().setValue(styleKey, style); }

void AlertController::start() {}

void AlertController::tick(const QDateTime &) { ++m_ticks; }

} // namespace tessel::menubar
