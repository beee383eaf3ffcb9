/*
 * Builds the page from stored defaults, the calendar list and the login state, and builds it anew
 * whenever one of the watched keys or the login state changes. A pick only writes its key; the
 * change signal then queues a rebuild, which reads all the values again, so no row is updated in
 * place. The calendar list and the automatic calendar are held in members that `showEvent` fills,
 * and a rebuild in between reuses them. The static helpers turn stored numbers and zone ids into
 * the labels the pickers show.
 */
#include "menubar/settings/GeneralSettings.h"

#include "menubar/kit/Card.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/Row.h"
#include "menubar/kit/Theme.h"
#include "menubar/presence/AppPresence.h"
#include "menubar/presence/AppState.h"
#include "menubar/quickentry/TesselQuickEntryModel.h"
#include "menubar/settings/AppPresencePicker.h"
#include "menubar/settings/BoundSwitch.h"
#include "menubar/settings/Choice.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

#include <QGraphicsOpacityEffect>
#include <QShowEvent>
#include <QTimeZone>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace Prefs = calendar::TesselCalendarPrefs;

namespace {
// Opacity of the login switch while the login state is unknown; the switch is disabled at the same
// time.
constexpr qreal generalUnknownLoginOpacity = 0.45;

QString generalKey(const char *key)
{
    return QString::fromLatin1(key);
}

// The fallback stands in for a missing value only as far as `intOr` decides; no range is checked
// here, so callers that need one clamp the result themselves.
int generalInt(const char *key, int fallback)
{
    return int(Defaults::standard().intOr(generalKey(key), fallback));
}

QString generalText(const char *key, const QString &fallback = {})
{
    return Defaults::standard().stringOr(generalKey(key), fallback);
}

// A picker whose pick writes the value to the key, and nothing else.
Choice *generalChoice(const char *key, const QList<ChoiceOption> &options, const QVariant &selected,
                      const ChoiceDot &dot = {})
{
    // The lambda holds its own copy of the key as a QString, so a later pick does not depend on
    // this call's arguments.
    const QString name = generalKey(key);
    return new Choice(options, selected, dot,
                      [name](const QVariant &value) { Defaults::standard().setValue(name, value); });
}

// The keys whose change redraws the page.
const QStringList &generalWatchedKeys()
{
    // A key read by `rebuild` belongs here, or a change to it leaves the rows stale. Some keys
    // alter more than their own row: the day's start sets which ends are offered, the fit switch
    // swaps one picker for another, and a second zone removes the right-edge row. The status key
    // has no control on the page but decides the shortcut's wording.
    static const QStringList keys{generalKey(TesselQuickEntryModel::hotkeyKey),
                                  generalKey(TesselQuickEntryModel::statusKey),
                                  generalKey(Prefs::defaultCalendar),
                                  generalKey(Prefs::defaultMinutes),
                                  generalKey(Prefs::weekStart),
                                  generalKey(Prefs::dayStarts),
                                  generalKey(Prefs::dayEnds),
                                  generalKey(Prefs::hoursToShow),
                                  generalKey(Prefs::fitDay),
                                  generalKey(Prefs::rightHours),
                                  generalKey(Prefs::secondZone),
                                  generalKey(GeneralSettings::shadeWeekendsKey)};
    return keys;
}
} // namespace

GeneralSettings::GeneralSettings(QWidget *parent) : GeneralSettings(AppState::shared(), parent) {}

// The members are initialised in the order the header declares them, and the callback given to
// `m_page` is not run during construction of that member, so it may refer to the whole page.
GeneralSettings::GeneralSettings(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_page(this, [this] { rebuild(); })
{
    setObjectName(QStringLiteral("GeneralSettings"));
    // `schedule` folds several changes in one turn of the event loop into a single rebuild and
    // runs it after the current handler has returned, so a picker is not replaced in the middle of
    // its own pick.
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &key) {
        if (generalWatchedKeys().contains(key)) m_page.schedule();
    });
    // Both signals need the same signature, since the list deduces one member pointer type for the
    // two.
    for (auto signal : {&AppState::loginOnChanged, &AppState::loginKnownChanged})
        connect(&m_state, signal, this, [this] { m_page.schedule(); });
    // The calendar list is still empty at this point, so the default calendar picker offers only
    // "Automatic" until the first show event.
    rebuild();
}

void GeneralSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // These reads come before `rebuild`, which takes the calendars from the members and does not
    // fetch them. A login state that changes later arrives through the connected signals and
    // queues another build.
    m_calendars = Prefs::calendars();
    m_automatic = Prefs::automaticCalendar();
    m_state.refreshLogin();
    rebuild();
}

// Whole hours are handled before the mixed case, so 120 gives "2 hours" with no minutes part,
// while 90 splits into 90 / 60 = 1 and 90 % 60 = 30 and gives "1 hour 30 minutes".
QString GeneralSettings::minutes(int m)
{
    if (m < 60) return QString::number(m) + QStringLiteral(" minutes");
    if (m == 60) return QStringLiteral("1 hour");
    if (m % 60 == 0) return QString::number(m / 60) + QStringLiteral(" hours");
    const int hours = m / 60;
    return QString::number(hours) + (hours == 1 ? QStringLiteral(" hour ") : QStringLiteral(" hours ")) +
           QString::number(m % 60) + QStringLiteral(" minutes");
}

// Expects 0 to 23. Midnight and noon are taken out first because neither plain rule fits them: 0
// would read "0 AM" and 12 would read "0 PM". Callers with an end of day at 24 have to reduce it
// to 0 first.
QString GeneralSettings::hour(int h)
{
    if (h == 0) return QStringLiteral("12 AM (midnight)");
    if (h == 12) return QStringLiteral("12 PM (noon)");
    if (h < 12) return QString::number(h) + QStringLiteral(" AM");
    return QString::number(h - 12) + QStringLiteral(" PM");
}

QString GeneralSettings::zoneName(const QString &id)
{
    const QStringList pieces = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An empty id, or one made of slashes alone, leaves no pieces, and `last` on an empty list is
    // not allowed.
    if (pieces.isEmpty()) return id;
    return QString(pieces.last()).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString GeneralSettings::zoneDetail(const QString &id, const QDateTime &now, const QLocale &locale)
{
    const QTimeZone zone(id.toUtf8());
    if (!zone.isValid()) return id;
    Q_UNUSED(locale);
    // The offset is the one in force at `now`, daylight saving included: New York gives -18000 in
    // winter and -14400 in summer, shown as GMT-5 and GMT-4. The division drops the part below an
    // hour, so 19800 (five and a half hours) shows as GMT+5.
    const int offset = zone.offsetFromUtc(now);
    // The sign comes from the number when the zone lies a whole hour or more west.
    const QString sign = offset <= -3600 ? QString() : QStringLiteral("+");
    return zone.abbreviation(now) + QStringLiteral(" \u00B7 GMT") + sign + QString::number(offset / 3600);
}

QString GeneralSettings::zoneDetail(const QString &id)
{
    return zoneDetail(id, Clock::now());
}

const QStringList &GeneralSettings::commonZones()
{
    // These are ids as stored, in the order the picker lists them; `zones` derives the labels.
    // With "None" they make 13 options, just the count from which ChoiceList has a search field.
    static const QStringList zones{QStringLiteral("America/New_York"), QStringLiteral("America/Chicago"),
                                   QStringLiteral("America/Denver"),   QStringLiteral("America/Los_Angeles"),
                                   QStringLiteral("Pacific/Honolulu"), QStringLiteral("Europe/London"),
                                   QStringLiteral("Europe/Paris"),     QStringLiteral("Europe/Istanbul"),
                                   QStringLiteral("Asia/Dubai"),       QStringLiteral("Asia/Singapore"),
                                   QStringLiteral("Asia/Tokyo"),       QStringLiteral("Australia/Sydney")};
    return zones;
}

QList<ChoiceOption> GeneralSettings::zones(const QString &including)
{
    QStringList ids = commonZones();
    // A stored zone outside the common list needs its own option, since the selection is matched
    // by equality and would otherwise find no row. Prepending changes this copy of the list, not
    // the shared static one.
    if (!including.isEmpty() && !ids.contains(including)) ids.prepend(including);
    // "None" carries an empty string, the same value an unset key reads as, so it is the selected
    // option until a zone is picked.
    QList<ChoiceOption> out{{QString(), QStringLiteral("None")}};
    for (const QString &id : std::as_const(ids))
        out.append({id, zoneName(id)});
    return out;
}

QString GeneralSettings::systemFirstDay(const QLocale &locale)
{
    const Qt::DayOfWeek first = locale.firstDayOfWeek();
    // Qt numbers both the weekday and the day name from Monday as 1 to Sunday as 7, so the value
    // passes through unchanged.
    const QString name = locale.standaloneDayName(int(first), QLocale::LongFormat);
    return name.isEmpty() ? QStringLiteral("Sunday") : name;
}

void GeneralSettings::rebuild()
{
    // `start` also notes the focus and scroll position of the old content, and `finish` restores
    // them, so all the cards have to be added between the two calls.
    QVBoxLayout *column = m_page.start();
    QWidget *content = m_page.widget();
    addNewEvents(content, column);
    addTheCalendar(content, column);
    addWhereItLives(content, column);
    m_page.finish();
}

void GeneralSettings::addNewEvents(QWidget *content, QVBoxLayout *column)
{
    const QString hotkey = generalText(TesselQuickEntryModel::hotkeyKey,
                                       QString::fromLatin1(TesselQuickEntryModel::defaultHotkey));
    const QString status = generalText(TesselQuickEntryModel::statusKey);
    // Where the session grabs no keys, the note promises only what the window itself does.
    auto *card =
        new Card(QStringLiteral("New events"),
                 TesselQuickEntryModel::unavailable(status)
                     ? QStringLiteral("Ctrl+N opens quick entry in the window. Each template adds to "
                                      "its own calendar.")
                     : QStringLiteral("Ctrl+N opens quick entry in the window, and the Quick entry "
                                      "shortcut opens it over any app. Each template adds to its "
                                      "own calendar."),
                 content);

    QList<ChoiceOption> shortcuts;
    for (const auto &[value, label] : TesselQuickEntryModel::choices())
        shortcuts.append({value, label});
    QString quickDetail = QStringLiteral("Type an event in your own words from any app; Return adds it.");
    // The order decides which text wins: a shortcut turned off is described as off whatever the
    // status says, and a taken shortcut comes before an unavailable session. The status is matched
    // by its beginning, so more text may follow "taken".
    if (hotkey == QLatin1String("off"))
        quickDetail = QStringLiteral("Off. Ctrl+N in the window still opens quick entry.");
    else if (status.startsWith(QLatin1String("taken")))
        quickDetail =
            QStringLiteral("Another app already uses this shortcut. Pick another, or change it there.");
    else if (TesselQuickEntryModel::unavailable(status))
        quickDetail = QStringLiteral("Not available in this session: global shortcuts need an X11 session. "
                                     "Ctrl+N in the window still opens quick entry.");
    // Where the session cannot grab keys there is no key to show: the stored choice waits, untouched,
    // for an X11 session.
    QWidget *picker = TesselQuickEntryModel::unavailable(status)
                          ? nullptr
                          : generalChoice(TesselQuickEntryModel::hotkeyKey, shortcuts, hotkey);
    card->addContent(new Row(QStringLiteral("Quick entry from any app"), quickDetail, false, picker));

    // Empty means automatic, which is why the first option below carries an empty id. Its label
    // names the automatic calendar only when one was read.
    const QString stored = generalText(Prefs::defaultCalendar);
    QList<ChoiceOption> calendars{
        {QString(), m_automatic ? QStringLiteral("Automatic (") + *m_automatic + QLatin1Char(')')
                                : QStringLiteral("Automatic")}};
    // Calendars that cannot be written to are left out, as new events could not be added to them.
    for (const Prefs::Cal &cal : std::as_const(m_calendars))
        if (cal.writable) calendars.append({cal.id, cal.title});
    // The dot function goes into the picker and is called later, so it keeps its own copy of the
    // list and does not reach back into the page.
    const QList<Prefs::Cal> known = m_calendars;
    const ChoiceDot dot = [known](const QVariant &value) -> std::optional<QString> {
        for (const Prefs::Cal &cal : known)
            if (cal.writable && cal.id == value.toString()) return cal.colorHex;
        return std::nullopt;
    };
    // This search covers read-only calendars too, so a stored calendar that the picker leaves out
    // still shows its account. With no match or an empty account the row has no detail.
    std::optional<QString> account;
    for (const Prefs::Cal &cal : std::as_const(m_calendars))
        if (cal.id == stored) {
            if (!cal.account.isEmpty()) account = cal.account;
            break;
        }
    card->addContent(new Row(QStringLiteral("Default calendar"), account, false,
                             generalChoice(Prefs::defaultCalendar, calendars, stored, dot)));

    QList<ChoiceOption> durations;
    // A stored length outside these six, such as 25, equals no option; it stays stored until
    // another is picked.
    for (int m : {15, 30, 45, 60, 90, 120})
        durations.append({m, minutes(m)});
    card->addContent(new Row(QStringLiteral("Default event duration"), std::nullopt, true,
                             generalChoice(Prefs::defaultMinutes, durations,
                                           generalInt(Prefs::defaultMinutes, defaultMinutesDefault))));
    column->addWidget(card);
}

void GeneralSettings::addTheCalendar(QWidget *content, QVBoxLayout *column)
{
    auto *card =
        new Card(QStringLiteral("The calendar"),
                 QStringLiteral("The week fits the hours you choose into the window and opens at the "
                                "start of your day."),
                 content);
    // The stored numbers run from Sunday as 1 to Saturday as 7, with 0 for the locale's choice.
    // Qt's weekdays start at Monday as 1, so the two must not be mixed without converting.
    const QList<ChoiceOption> weekStarts{
        {0, QStringLiteral("Automatic (") + systemFirstDay() + QLatin1Char(')')},
        {1, QStringLiteral("Sunday")},
        {2, QStringLiteral("Monday")},
        {7, QStringLiteral("Saturday")}};
    card->addContent(
        new Row(QStringLiteral("Start week on"), std::nullopt, false,
                generalChoice(Prefs::weekStart, weekStarts, generalInt(Prefs::weekStart, weekStartDefault))));

    QList<ChoiceOption> starts;
    for (int h = 0; h < 24; ++h)
        starts.append({h, hour(h)});
    const int dayStarts = generalInt(Prefs::dayStarts, dayStartsDefault);
    card->addContent(new Row(QStringLiteral("Day starts at"), std::nullopt, false,
                             generalChoice(Prefs::dayStarts, starts, dayStarts)));

    card->addContent(
        new Row(QStringLiteral("Fit my working day in the window"),
                QStringLiteral("The week shows the start of your day to its end; earlier and later "
                               "hours stay a scroll away."),
                false, new BoundSwitch(generalKey(Prefs::fitDay), fitDayDefault)));
    // Only one of the two rows is built, and the other one's key keeps its value. The fit key is
    // watched, so flipping the switch above brings in the matching row.
    if (Defaults::standard().boolOr(generalKey(Prefs::fitDay), fitDayDefault)) {
        // A stored start outside the day is drawn as its nearest hour; the stored value stays.
        const int start = std::clamp(dayStarts, 0, 23);
        QList<ChoiceOption> ends;
        // The ends run from one hour after the start up to 24, so a start of 8 offers 9 to 24 and
        // a start of 23 offers just 24. The value 24 is stored as it is, while `hour(24 % 24)`
        // labels it as midnight.
        for (int h = start + 1; h <= 24; ++h)
            ends.append({h, hour(h % 24)});
        // An end at or before the start is drawn as the first one offered: with a start of 20 and
        // a stored 18 the picker shows 21. Nothing is written, so moving the start back brings the
        // 18 into view again.
        const int shown = std::max(generalInt(Prefs::dayEnds, dayEndsDefault), start + 1);
        card->addContent(new Row(QStringLiteral("Day ends at"), std::nullopt, false,
                                 generalChoice(Prefs::dayEnds, ends, shown)));
    } else {
        QList<ChoiceOption> spans;
        for (int h : {6, 8, 10, 12, 14, 16, 18, 24})
            spans.append({h, QString::number(h) + QStringLiteral(" hours")});
        card->addContent(new Row(
            QStringLiteral("Hours shown at a time"), std::nullopt, false,
            generalChoice(Prefs::hoursToShow, spans, generalInt(Prefs::hoursToShow, hoursToShowDefault))));
    }
    card->addContent(
        new Row(QStringLiteral("Shade weekends"),
                QStringLiteral("Saturday and Sunday get a slight gray, so the working days stand out."),
                false, new BoundSwitch(generalKey(shadeWeekendsKey), shadeWeekendsDefault)));

    const QString zone = generalText(Prefs::secondZone);
    // A second zone takes the right edge for its own hours, so the switch for repeating the local
    // hours is offered only without one. Its stored value is kept meanwhile.
    if (zone.isEmpty())
        card->addContent(
            new Row(QStringLiteral("Hours on the right edge"),
                    QStringLiteral("The hours repeat beside the last day, with your time zone above "
                                   "them."),
                    false, new BoundSwitch(generalKey(Prefs::rightHours), rightHoursDefault)));
    card->addContent(
        new Row(QStringLiteral("Second time zone"),
                zone.isEmpty() ? QStringLiteral("Its hours take the right edge instead.") : zoneDetail(zone),
                true, generalChoice(Prefs::secondZone, zones(zone), zone)));
    column->addWidget(card);
}

void GeneralSettings::addWhereItLives(QWidget *content, QVBoxLayout *column)
{
    auto *card = new Card(QStringLiteral("Where it lives"), std::nullopt, content);
    AppPresencePicker::Style style;
    // The theme's members are handed over by address, not as colours read at this point.
    style.accent = &Theme::accent;
    style.ground = &Theme::accentSoft;
    style.selectedLabel = std::function<QColor()>(&Theme::onAccent);
    style.captionColor = &Theme::muted;
    style.showsCaption = true;
    auto *presence = new QWidget;
    auto *padded = new QVBoxLayout(presence);
    padded->setContentsMargins(0, 12, 0, 12);
    padded->addWidget(new AppPresencePicker(AppPresence::shared(), style, presence));
    card->addContent(presence);
    card->addContent(new KitDivider);

    // The state is set through the constructor, before `toggled` is connected, so building the
    // page does not call `setLogin`; only a later toggle does.
    auto *login = new GoldSwitch(m_state.loginOn());
    login->setObjectName(QStringLiteral("loginSwitch"));
    const bool known = m_state.loginKnown();
    login->setEnabled(known);
    // An unknown state must not look like a plain "off", so the switch is faded as well as
    // disabled and the row's text says what to do. Once the state is known, the signal rebuilds
    // the page with a working switch.
    if (!known) {
        auto *faded = new QGraphicsOpacityEffect(login);
        faded->setOpacity(generalUnknownLoginOpacity);
        login->setGraphicsEffect(faded);
    }
    // The lambda holds a plain pointer, and the page itself a reference, so the AppState has to
    // outlive the page.
    AppState *state = &m_state;
    connect(login, &QAbstractButton::toggled, this, [state](bool on) { state->setLogin(on); });
    card->addContent(
        new Row(QStringLiteral("Open at login"),
                known ? QStringLiteral("Tessel Calendar starts quietly in the menu bar.")
                      : QStringLiteral("Run Tessel Calendar from its installed copy to turn this on."),
                true, login));
    column->addWidget(card);
}

} // namespace tessel::menubar
