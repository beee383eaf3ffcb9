#include "calendar/shell/TesselCalendarPrefs.h"

#include "calendar/alerts/HandledSync.h"
#include "calendar/fixtures/CloudFillCheck.h"
#include "calendar/fixtures/WeatherProbe.h"
#include "calendar/import/FantasticalImport.h"
#include "calendar/look/CalendarColors.h"
#include "calendar/model/CalendarSets.h"
#include "calendar/model/ReferenceDate.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/TesselCommand.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/weather/WeatherFormat.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "platform/OpenMeteoProvider.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <memory>

namespace tessel::calendar::TesselCalendarPrefs {

namespace {
void prefsOnMainThread()
{
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
}

std::unique_ptr<EventStore> &prefsEventsHeld()
{
    static std::unique_ptr<EventStore> events;
    return events;
}

// `ek`: the facade's own connection, made on first use. A test that moves the data home gets a new
// one over the new root. It goes with the application object, not among the statics after it.
EventStore &prefsEvents()
{
    std::unique_ptr<EventStore> &events = prefsEventsHeld();
    static QString root;
    if (!events || root != EventStore::mainRoot()) {
        if (!events && QCoreApplication::instance()) qAddPostRoutine([] { prefsEventsHeld().reset(); });
        events = std::make_unique<EventStore>();
        root = EventStore::mainRoot();
    }
    return *events;
}

QPointer<CalendarStore> &prefsFillStore()
{
    static QPointer<CalendarStore> store;
    return store;
}

struct PrefsCloudFill
{
    QList<QJsonObject> rows;
    QDateTime from;
    QDateTime to;
    int replacements = 0;
};
PrefsCloudFill &prefsCloudFill()
{
    static PrefsCloudFill fill;
    return fill;
}

QString prefsHex(quint32 rgb)
{
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QJsonArray prefsTexts(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

QStringList prefsAccountLines(const CloudFill::AccountList &accounts)
{
    QStringList lines;
    for (const CloudFill::AccountCount &entry : accounts)
        lines.append(entry.account + QStringLiteral(": ") + QString::number(entry.count));
    return lines;
}

// A failure as the readout writes it: failed("…") with quotes, backslashes and controls escaped.
QString prefsFailedText(const QString &message)
{
    QString escaped;
    for (const QChar c : message) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            escaped += QLatin1Char('\\');
            escaped += c;
        } else if (c == QLatin1Char('\n')) {
            escaped += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            escaped += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            escaped += QStringLiteral("\\t");
        } else if (c.category() == QChar::Other_Control) {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return QStringLiteral("failed(\"") + escaped + QStringLiteral("\")");
}

QString prefsWeatherState(const WeatherStore::State &state)
{
    switch (state.phase) {
    case WeatherStore::Phase::off:
        return QStringLiteral("off");
    case WeatherStore::Phase::needsPermission:
        return QStringLiteral("needsPermission");
    case WeatherStore::Phase::denied:
        return QStringLiteral("denied");
    case WeatherStore::Phase::loading:
        return QStringLiteral("loading");
    case WeatherStore::Phase::ready:
        return QStringLiteral("ready");
    case WeatherStore::Phase::failed:
        return prefsFailedText(state.message);
    }
    return {};
}
} // namespace

WeatherStore &weatherStore()
{
    static const bool wired = [] {
        WeatherLocator::WebSession session;
        session.base = [] { return HandledSync::base(); };
        session.token = [](WeatherLocator::TokenAnswer done) { HandledSync::sessionToken(std::move(done)); };
        session.manager = &HandledSync::session();
        WeatherStore::shared().setWebSession(std::move(session));
        return true;
    }();
    Q_UNUSED(wired);
    return WeatherStore::shared();
}

bool hasAccess()
{
    prefsOnMainThread();
    return prefsEvents().authorizationStatus() == EventStore::Access::fullAccess;
}

QList<Cal> calendars()
{
    prefsOnMainThread();
    if (!hasAccess()) return {};
    QList<Cal> rows;
    for (const CalendarRef &calendar : prefsEvents().calendars())
        rows.append({calendar.id, calendar.title, prefsHex(CalendarColors::hex(&calendar)),
                     calendar.sourceTitle, !calendar.readOnly});
    std::stable_sort(rows.begin(), rows.end(), [](const Cal &a, const Cal &b) {
        const QString accountA = a.account.toLower(), accountB = b.account.toLower();
        if (accountA != accountB) return accountA < accountB;
        if (a.writable != b.writable) return a.writable;
        return a.title.toLower() < b.title.toLower();
    });
    return rows;
}

QList<QPair<QString, QString>> calendarPalette()
{
    QList<QPair<QString, QString>> colors;
    for (const CalendarColors::PaletteColor &entry : CalendarColors::palette())
        colors.append({entry.name, prefsHex(entry.hex)});
    return colors;
}

bool calendarHasOwnColor(const QString &id)
{
    return CalendarColors::overrides().contains(id);
}

void setCalendarColor(const QString &id, const std::optional<QString> &hex)
{
    prefsOnMainThread();
    std::optional<quint32> color;
    if (hex) {
        const QString digits = hex->startsWith(QLatin1Char('#')) ? hex->mid(1) : *hex;
        const bool allHex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        });
        if (!digits.isEmpty() && digits.size() <= 6 && allHex) color = digits.toUInt(nullptr, 16);
    }
    CalendarColors::set(id, color);
}

std::optional<QString> automaticCalendar()
{
    prefsOnMainThread();
    if (!hasAccess()) return std::nullopt;
    if (const std::optional<CalendarRef> calendar = prefsEvents().defaultCalendarForNewEvents())
        return calendar->title;
    return std::nullopt;
}

QList<SetLine> sets()
{
    QList<SetLine> lines;
    for (const CalendarSet &set : CalendarSets::saved())
        lines.append({set.id, set.name, int(set.shown.size())});
    return lines;
}

std::optional<QString> lastImport()
{
    return Defaults::standard().stringValue(QLatin1String(FantasticalImport::reportKey));
}

bool fantasticalFound()
{
    return FantasticalImport::source(true).has_value() || FantasticalImport::source(false).has_value();
}

QString importFromFantastical()
{
    prefsOnMainThread();
    std::optional<FantasticalImport::Source> source = FantasticalImport::source(true);
    if (!source) source = FantasticalImport::source(false);
    if (!source) return QString::fromLatin1(notFound);
    CalendarStore store;
    store.readAccess();
    const QString report = FantasticalImport::run(*source, store);
    TesselCommandBus::send(TesselCommand::prefs);
    return report;
}

QList<Feed> fantasticalOnly()
{
    prefsOnMainThread();
    if (!hasAccess()) return {};
    QList<Feed> feeds;
    for (const FantasticalImport::Subscription &subscription :
         FantasticalImport::missingSubscriptions(prefsEvents().calendars()))
        feeds.append({subscription.title});
    return feeds;
}

void subscribe(const QString &title)
{
    for (const FantasticalImport::Subscription &subscription : FantasticalImport::subscriptions()) {
        if (subscription.title != title) continue;
        FantasticalImport::subscribe(subscription);
        return;
    }
}

QString weatherUnit()
{
    static const QString key = QString::fromLatin1(WeatherFormat::unitKey);
    return key;
}

QUrl weatherLegal()
{
    static const QUrl legal(QString::fromLatin1(WeatherStore::legalFallback));
    return legal;
}

bool weatherAvailable()
{
    return WeatherStore::available();
}

bool weatherOn()
{
    return weatherStore().enabled();
}

void setWeather(bool on)
{
    prefsOnMainThread();
    if (on)
        weatherStore().turnOn();
    else
        weatherStore().turnOff();
}

void refreshWeather(bool force, std::function<void()> done)
{
    prefsOnMainThread();
    CallLog::note(QStringLiteral("TesselCalendarPrefs.refreshWeather force=") +
                  (force ? QStringLiteral("true") : QStringLiteral("false")));
    weatherStore().refresh(force, std::move(done));
}

QString updatedText(const QDateTime &fetched)
{
    QString text = QLocale().toString(fetched.toLocalTime().time(), QLocale::ShortFormat).toLower();
    text.remove(QChar(0x202F));
    text.remove(QLatin1Char(' '));
    text.remove(QStringLiteral(":00"));
    return text;
}

QString weatherLine()
{
    const WeatherStore &store = weatherStore();
    const WeatherStore::State state = store.state();
    switch (state.phase) {
    case WeatherStore::Phase::off:
        return store.enabled() ? QStringLiteral("Getting ready.") : QStringLiteral("Off.");
    case WeatherStore::Phase::needsPermission:
        return QStringLiteral("Waiting for this computer to allow location for Tessel Calendar.");
    case WeatherStore::Phase::denied:
        return QStringLiteral(
            "Location is off for Tessel Calendar. Turn it on in your desktop's privacy settings.");
    case WeatherStore::Phase::loading:
        return QStringLiteral("Loading the forecast.");
    case WeatherStore::Phase::failed:
        return state.message;
    case WeatherStore::Phase::ready:
        break;
    }
    const std::optional<WeatherForecast> &forecast = store.forecast();
    if (!forecast) return QStringLiteral("Ready.");
    QString line =
        WeatherFormat::temp(forecast->temp) + QStringLiteral(" and ") + forecast->condition.toLower();
    if (store.approximate())
        line += QStringLiteral(" in ") + store.approximateCity().value_or(QStringLiteral("your area"));
    const QDateTime fetched = ReferenceDate::date(forecast->fetched);
    return line + QStringLiteral(" now. Updated ") + updatedText(fetched) + QLatin1Char('.');
}

std::optional<Weather> weatherToday()
{
    const WeatherStore &store = weatherStore();
    const std::optional<WeatherForecast> &forecast = store.forecast();
    if (!WeatherStore::available() || !store.enabled() || !forecast) return std::nullopt;
    QString text = WeatherFormat::temp(forecast->temp);
    if (const std::optional<WeatherDay> day = forecast->day(Clock::now()))
        text += QStringLiteral(" \u00B7 H ") + WeatherFormat::temp(day->high) + QStringLiteral(" L ") +
                WeatherFormat::temp(day->low);
    return Weather{forecast->symbol, text};
}

bool weatherDenied()
{
    return weatherStore().state().phase == WeatherStore::Phase::denied;
}

bool weatherApproximate()
{
    return weatherStore().approximate();
}

std::optional<QString> weatherCity()
{
    return weatherStore().approximateCity();
}

void useExactLocation()
{
    weatherStore().useExactLocation();
}

void setCloudRows(const QList<QJsonObject> &rows, const QDateTime &from, const QDateTime &to)
{
    prefsOnMainThread();
    CloudFill::shared().set(CloudFill::rows(rows), from, to);
    PrefsCloudFill &fill = prefsCloudFill();
    if (fill.rows == rows && fill.from == from && fill.to == to) return;
    fill.rows = rows;
    fill.from = from;
    fill.to = to;
    ++fill.replacements;
}

QStringList cloudBehind()
{
    return prefsAccountLines(CloudFill::shared().behind());
}

void judgeFillInBackground()
{
    prefsOnMainThread();
    if (!hasAccess()) return;
    QPointer<CalendarStore> &store = prefsFillStore();
    if (!store) {
        // Kept for the process: it reads access and loads at once.
        store = new CalendarStore(QCoreApplication::instance());
        store->readAccess();
    } else if (store->access() != CalendarStore::Access::full) {
        store->readAccess(); // access came back since: this loads
    } else {
        store->reload(false);
    }
    ShellDelay::after(5000, QCoreApplication::instance(), [] { writeReadout(); });
}

bool hasFillStore()
{
    return !prefsFillStore().isNull();
}

QJsonObject readout()
{
    prefsOnMainThread();
    const Defaults &defaults = Defaults::standard();
    const QList<Cal> rows = calendars();
    QJsonObject object;
    object.insert(QStringLiteral("at"),
                  Clock::now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    object.insert(QStringLiteral("calendarAccess"), hasAccess());
    object.insert(QStringLiteral("calendars"), int(rows.size()));
    object.insert(QStringLiteral("writable"),
                  int(std::count_if(rows.begin(), rows.end(), [](const Cal &c) { return c.writable; })));
    QStringList setNames;
    for (const SetLine &line : sets())
        setNames.append(line.name);
    object.insert(QStringLiteral("sets"), prefsTexts(setNames));
    const QString chosen = defaults.stringOr(QLatin1String(defaultCalendar), QString());
    QString calendarText = QStringLiteral("automatic");
    if (!chosen.isEmpty()) {
        calendarText = QStringLiteral("UNRESOLVED");
        for (const Cal &row : rows) {
            if (row.id != chosen) continue;
            calendarText = row.title + QStringLiteral(" (") + row.account + QLatin1Char(')');
            break;
        }
    }
    object.insert(QStringLiteral("defaultCalendar"), calendarText);
    object.insert(QStringLiteral("defaultMinutes"), defaults.intOr(QLatin1String(defaultMinutes), 0));
    object.insert(QStringLiteral("weekStart"), defaults.intOr(QLatin1String(weekStart), 0));
    object.insert(QStringLiteral("dayStarts"), defaults.intOr(QLatin1String(dayStarts), -1));
    object.insert(QStringLiteral("hoursToShow"), defaults.intOr(QLatin1String(hoursToShow), 0));
    object.insert(QStringLiteral("secondZone"), defaults.stringOr(QLatin1String(secondZone), QString()));
    object.insert(QStringLiteral("rightHours"), defaults.boolOr(QLatin1String(rightHours), true));
    object.insert(QStringLiteral("combineIdentical"), CombineIdentical::on());
    object.insert(QStringLiteral("showDeclined"), defaults.boolOr(QLatin1String(showDeclined), false));
    int hiddenCount = 0;
    if (const std::optional<QVariantList> list = defaults.arrayValue(QLatin1String(hidden))) {
        const bool allTexts = std::all_of(list->begin(), list->end(),
                                          [](const QVariant &v) { return v.typeId() == QMetaType::QString; });
        if (allTexts) hiddenCount = int(list->size());
    }
    object.insert(QStringLiteral("hiddenCalendars"), hiddenCount);
    QStringList only;
    for (const Feed &feed : fantasticalOnly())
        only.append(feed.title);
    object.insert(QStringLiteral("fantasticalOnly"), prefsTexts(only));
    object.insert(QStringLiteral("weatherBuild"), WeatherStore::available());
    object.insert(QStringLiteral("weatherOn"), weatherStore().enabled());
    object.insert(QStringLiteral("weatherState"), prefsWeatherState(weatherStore().state()));
    object.insert(QStringLiteral("weatherUnit"), defaults.stringOr(weatherUnit(), QString()));
    object.insert(QStringLiteral("quickEntryHotkey"),
                  defaults.stringOr(QStringLiteral("quickEntry.hotkey"), QStringLiteral("ctrl-opt-space")));
    object.insert(QStringLiteral("cloudRows"), int(CloudFill::shared().rows().size()));
    object.insert(QStringLiteral("cloudBehind"), prefsTexts(cloudBehind()));
    object.insert(QStringLiteral("cloudPending"),
                  prefsTexts(prefsAccountLines(CloudFill::shared().pending())));
    object.insert(QStringLiteral("quickEntryStatus"),
                  defaults.stringOr(QStringLiteral("quickEntry.status"), QStringLiteral("not registered")));
    return object;
}

QString readoutPath()
{
    return QDir(Paths::dataDir()).filePath(QStringLiteral("settings-readout.json"));
}

void writeReadout()
{
    CallLog::note(QStringLiteral("TesselCalendarPrefs.writeReadout"));
    const QJsonObject object = readout();
    // QJsonObject keeps its keys sorted, so the text comes out with sorted keys, one per line. A
    // readout that cannot be written leaves the last one as it was.
    (void)FileSave::replace(readoutPath(), QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QList<QJsonObject> cloudRows()
{
    return prefsCloudFill().rows;
}
QDateTime cloudFrom()
{
    return prefsCloudFill().from;
}
QDateTime cloudTo()
{
    return prefsCloudFill().to;
}
int cloudReplacements()
{
    return prefsCloudFill().replacements;
}

std::pair<bool, QStringList> cloudFillCheck()
{
    prefsOnMainThread();
    return CloudFillCheck::run(CloudFillCheck::real(), CloudFill::fixtureCloudBehind());
}

void weatherKitProbe(std::function<void(bool ok, const QString &text)> done)
{
    prefsOnMainThread();
    // Kept for the process: an answer may come after the caller stopped waiting.
    static OpenMeteoProvider provider;
    WeatherProbe::run(provider, QCoreApplication::instance(), std::move(done));
}

} // namespace tessel::calendar::TesselCalendarPrefs
