#pragma once

#include "calendar/model/WindowKeys.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace tessel::calendar {

class WeatherStore;

// The calendar window's preference facade: the one door through which the menu bar face reaches the
// calendar window's keys, calendars, colours, sets, the other calendar's settings import, the
// weather, the cloud fill and the settings readout. It stores nothing of its own: it names the keys
// (every reader applies its own default), builds plain rows and forwards to the store, the weather
// store and the import. Its own calendar-database connection is made on first use and kept. Main
// thread only.
namespace TesselCalendarPrefs {
inline constexpr const char *weekStart = WindowKeys::weekStart;
inline constexpr const char *dayStarts = WindowKeys::dayStarts;
inline constexpr const char *dayEnds = WindowKeys::dayEnds;
inline constexpr const char *hoursToShow = WindowKeys::hoursToShow;
inline constexpr const char *secondZone = WindowKeys::secondZone;
inline constexpr const char *rightHours = "grid.rightHours";
inline constexpr const char *fitDay = "grid.fitDay";
inline constexpr const char *defaultMinutes = WindowKeys::defaultMinutes;
inline constexpr const char *defaultCalendar = WindowKeys::defaultCalendar;
inline constexpr const char *showDeclined = "agenda.showDeclined";
inline constexpr const char *showWorkingLocation = "agenda.showWorkingLocation";
inline constexpr const char *combineIdentical = "agenda.combineIdentical";
inline constexpr const char *hidden = "calendars.hidden";
inline constexpr const char *appearance = "appearance";

inline constexpr const char *notFound = "Fantastical's settings were not found on this computer.";

// One calendar of the person for the settings pages.
struct Cal
{
    QString id;
    QString title;
    QString colorHex; // "#RRGGBB"
    QString account;  // empty when it has none
    bool writable = false;
    bool operator==(const Cal &) const = default;
};
// One saved calendar set.
struct SetLine
{
    QString id;
    QString name;
    int count = 0;
    bool operator==(const SetLine &) const = default;
};
// A subscription of the other calendar that this computer lacks; its title is its id.
struct Feed
{
    QString title;
    [[nodiscard]] QString id() const { return title; }
    bool operator==(const Feed &) const = default;
};

// Full access to the calendar database (write-only is not).
[[nodiscard]] bool hasAccess();
// By account (case-insensitive), writable first, then title (case-insensitive); empty without access.
[[nodiscard]] QList<Cal> calendars();
// The preset colours as (name, "#RRGGBB").
[[nodiscard]] QList<QPair<QString, QString>> calendarPalette();
[[nodiscard]] bool calendarHasOwnColor(const QString &id);
// One leading "#" is dropped and the rest read as 1 to 6 hex digits; anything else (and none) clears.
void setCalendarColor(const QString &id, const std::optional<QString> &hex);
[[nodiscard]] std::optional<QString> automaticCalendar();
[[nodiscard]] QList<SetLine> sets();

[[nodiscard]] std::optional<QString> lastImport();
[[nodiscard]] bool fantasticalFound();
// Runs the import now (live settings, else the seed copy) and posts "prefs"; gives the report.
QString importFromFantastical();
[[nodiscard]] QList<Feed> fantasticalOnly();
void subscribe(const QString &title);

// Weather.
// The shared weather store, asking for its approximate place through the window's web session.
WeatherStore &weatherStore();
[[nodiscard]] QString weatherUnit();
[[nodiscard]] QUrl weatherLegal();
[[nodiscard]] bool weatherAvailable();
[[nodiscard]] bool weatherOn();
void setWeather(bool on);
// Refreshes the weather; `done` runs on the main thread when the refresh finished.
void refreshWeather(bool force, std::function<void()> done = {});
// The Weather page's one-line status.
[[nodiscard]] QString weatherLine();
// Today's weather for the menu bar panel's day headers: a symbol name and a text such as
// "21° · H 24° L 15°"; none while weather is off or there is no forecast.
struct Weather
{
    QString symbol;
    QString text;
    bool operator==(const Weather &) const = default;
};
[[nodiscard]] std::optional<Weather> weatherToday();
[[nodiscard]] bool weatherDenied();
[[nodiscard]] bool weatherApproximate();
[[nodiscard]] std::optional<QString> weatherCity();
void useExactLocation();
// The fetch time as the status line writes it: short locale time, lower case, no spaces, no ":00".
[[nodiscard]] QString updatedText(const QDateTime &fetched);

// Cloud fill.
// The account feed's event objects, as the web service sent them, over [from, to): parsed into the
// shared cloud fill.
void setCloudRows(const QList<QJsonObject> &rows, const QDateTime &from, const QDateTime &to);
// "Account: count" per account whose calendars lag behind the feed.
[[nodiscard]] QStringList cloudBehind();
// With full calendar access, reloads a store kept for this so the rows are merged while no window is
// open, and writes the readout 5 seconds later; without it, nothing.
void judgeFillInBackground();
// Whether the background store exists (it is made by the first judgement with access).
[[nodiscard]] bool hasFillStore();

// Writes "settings-readout.json" (indented, sorted keys) in the program's data folder, replacing the
// old file whole; a failed write leaves the old file as it was.
void writeReadout();
// The readout's object as it would be written now.
[[nodiscard]] QJsonObject readout();
[[nodiscard]] QString readoutPath();

// What the cloud fill holds now, and how often it was replaced.
[[nodiscard]] QList<QJsonObject> cloudRows();
[[nodiscard]] QDateTime cloudFrom();
[[nodiscard]] QDateTime cloudTo();
[[nodiscard]] int cloudReplacements();

// Self-test hooks.
// The cloud fill's check on calendars made in memory: (every case held, the failure sentences).
[[nodiscard]] std::pair<bool, QStringList> cloudFillCheck();
// Asks the weather provider for the daily forecast at the probe's place; `done` gets (at least one day
// came back, "N days, first high XC" or the failure's description), on the main thread. No time limit
// of its own shorter than the request's budget.
void weatherKitProbe(std::function<void(bool ok, const QString &text)> done);
} // namespace TesselCalendarPrefs

} // namespace tessel::calendar
