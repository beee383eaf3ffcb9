#include "menubar/alerts/AlertController.h"

#include "kits/diagnostics/Stats.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"

#include <QStandardPaths>
#include <QUrlQuery>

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

void AlertController::start() { CallLog::note(QStringLiteral("AlertController.start")); }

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

void AlertController::setCurrent(const std::optional<QString> &alertId)
{
    if (m_current == alertId)
        return;
    m_current = alertId;
    emit currentChanged();
}

void AlertController::showTest()
{
    ++m_testsShown;
    Stats::record(QStringLiteral("alert.test"));
    CallLog::note(QStringLiteral("AlertController.showTest"));
    tick(QDateTime::currentDateTimeUtc());
}

std::optional<QUrl> AlertController::joinURL(const JoinLink &link, std::optional<bool> zoomInstalled)
{
    const QUrl url(link.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const bool zoomHost = host == QLatin1String("zoom.us") || host.endsWith(QLatin1String(".zoom.us"));
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!zoomHost || parts.size() < 2 || parts.at(0) != QLatin1String("j") || !openZoomInApp())
        return url;
    const bool installed = zoomInstalled.value_or(!QStandardPaths::findExecutable(QStringLiteral("zoom")).isEmpty());
    if (!installed)
        return url;
    QUrl app(QStringLiteral("zoommtg://zoom.us/join"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("confno"), parts.at(1));
    const QString pwd = QUrlQuery(url).queryItemValue(QStringLiteral("pwd"));
    if (!pwd.isEmpty())
        query.addQueryItem(QStringLiteral("pwd"), pwd);
    app.setQuery(query);
    return app;
}

} // namespace tessel::menubar
