#include "menubar/alerts/AlertController.h"

#include "kits/diagnostics/Stats.h"
#include "platform/CallLog.h"
#include "platform/Defaults.h"

#include <QProcess>
#include <QUrlQuery>

#include <algorithm>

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

bool AlertController::zoomAppPresent()
{
    if (zoomLookup())
        return zoomLookup()();
    // The desktop's handler for "zoommtg://zoom.us" links, as xdg-mime reports it.
    QProcess probe;
    probe.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/zoommtg")});
    if (!probe.waitForFinished(2000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return false;
    return !QString::fromUtf8(probe.readAllStandardOutput()).trimmed().isEmpty();
}

std::function<bool()> &AlertController::zoomLookup()
{
    static std::function<bool()> lookup;
    return lookup;
}

std::optional<QUrl> AlertController::joinURL(const JoinLink &link, std::optional<bool> zoomInstalled)
{
    const QUrl url(link.url, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The scheme exactly as written: "HTTPS:" or "http:" links are never opened.
    const qsizetype colon = link.url.indexOf(QLatin1Char(':'));
    if (colon <= 0 || link.url.left(colon) != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    const bool present = zoomInstalled ? *zoomInstalled : zoomAppPresent();
    if (!openZoomInApp() || !present)
        return url;
    const QString zoomDomain = QString::fromLatin1(zoomWebDomain);
    if (host != zoomDomain && !host.endsWith(QLatin1Char('.') + zoomDomain))
        return url;
    const QStringList parts = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.at(0) != QLatin1String("j"))
        return url;
    const QString number = parts.at(1);
    if (number.size() < 9 || number.size() > 12)
        return url;
    for (const QChar c : number)
        if (!c.isDigit())
            return url;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("join"));
    query.addQueryItem(QStringLiteral("confno"), number);
    const QUrlQuery given(url);
    const auto items = given.queryItems(QUrl::FullyDecoded);
    for (const auto &item : items) {
        if (item.first != QLatin1String("pwd"))
            continue;
        const QString pwd = item.second;
        const bool clean = !pwd.isEmpty() && std::all_of(pwd.begin(), pwd.end(), [](QChar c) {
            return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        });
        if (clean)
            query.addQueryItem(QStringLiteral("pwd"), pwd);
        break;
    }
    QUrl app;
    app.setScheme(QStringLiteral("zoommtg"));
    app.setHost(zoomDomain);
    app.setPath(QStringLiteral("/join"));
    app.setQuery(query);
    return app.isValid() ? app : url;
}

} // namespace tessel::menubar
