#pragma once

#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/settings/ChoiceList.h"
#include "menubar/settings/PageContent.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tessel::menubar {

class AppState;

// The settings window's General page: how new events are typed and where they go (the quick-entry
// shortcut, the default calendar, the default length), how the calendar window's week is framed
// (first weekday, the day's start and end or the hours in view, weekend shading, a second time zone,
// the hours on the right edge), and where the application lives (tray or taskbar, start at login).
// Every control writes its one key of the standard defaults and nothing else; the presence picker and
// the login switch act through the presence and `AppState`. The rows follow the keys live. The
// calendar list and the automatic calendar are read each time the page is shown, then the login
// state. Built by the settings root each time its tab is shown. Main thread.
class GeneralSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *shadeWeekendsKey = "grid.shadeWeekends";
    static constexpr int defaultMinutesDefault = 60;
    static constexpr int weekStartDefault = 0;
    static constexpr int dayStartsDefault = 8;
    static constexpr int dayEndsDefault = 18;
    static constexpr int hoursToShowDefault = 10;
    static constexpr bool fitDayDefault = false;
    static constexpr bool shadeWeekendsDefault = true;
    static constexpr bool rightHoursDefault = true;

    explicit GeneralSettings(QWidget *parent = nullptr);
    explicit GeneralSettings(AppState &state, QWidget *parent = nullptr);

    // "15 minutes", "1 hour", "1 hour 30 minutes", "2 hours".
    [[nodiscard]] static QString minutes(int m);
    // "12 AM (midnight)", "9 AM", "12 PM (noon)", "1 PM" ... "11 PM", whatever the clock setting.
    [[nodiscard]] static QString hour(int h);
    // The last piece of a zone id with spaces for underscores: "America/New_York" gives "New York".
    [[nodiscard]] static QString zoneName(const QString &id);
    // "<abbreviation> · GMT<+/-hours>" at `now` for a zone the system knows (half hours dropped); an
    // unknown id comes back unchanged.
    [[nodiscard]] static QString zoneDetail(const QString &id, const QDateTime &now,
                                            const QLocale &locale = QLocale());
    [[nodiscard]] static QString zoneDetail(const QString &id);
    // "None" first, then a stored zone outside the common list, then the common zones, as (id, name).
    [[nodiscard]] static QList<ChoiceOption> zones(const QString &including);
    // The locale's first weekday, named in its language ("Sunday" when it has none).
    [[nodiscard]] static QString systemFirstDay(const QLocale &locale = QLocale());
    [[nodiscard]] static const QStringList &commonZones();

    // What the page has read (tests): the calendars and the automatic calendar's title.
    [[nodiscard]] QList<calendar::TesselCalendarPrefs::Cal> calendars() const { return m_calendars; }
    [[nodiscard]] std::optional<QString> automatic() const { return m_automatic; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void addNewEvents(QWidget *content, QVBoxLayout *column);
    void addTheCalendar(QWidget *content, QVBoxLayout *column);
    void addWhereItLives(QWidget *content, QVBoxLayout *column);

    AppState &m_state;
    PageContent m_page;
    QList<calendar::TesselCalendarPrefs::Cal> m_calendars;
    std::optional<QString> m_automatic;
};

} // namespace tessel::menubar
