#include "menubar/alerts/AlertController.h"

#include "kits/diagnostics/Stats.h"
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

void AlertController::mergeHandled(const QHash<QString, double> &handled)
{
    bool changed = false;
    for (auto it = handled.begin(); it != handled.end(); ++it) {
        if (m_dismissed.contains(it.key()))
            continue;
        m_dismissed.insert(it.key(), it.value());
        changed = true;
    }
    if (!changed)
        return;
    Stats::record(QStringLiteral("alert.handledElsewhere"));
    tick();
}

} // namespace tessel::menubar
