/*
 * Prepares state or builds views for single pictures. The functions that return a widget hand over
 * a new one that the caller owns. The others write to shared places: the defaults, the cloud fill
 * and the tour. What they set stays after the picture, so the caller has to undo it, for example
 * with shotBehind(false) or tourShot without a step.
 */
#include "calendar/shots/ShotHooks.h"

#include "calendar/assistant/AskAISheet.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EventTemplate.h"
#include "calendar/home/Tour.h"
#include "calendar/menus/CMList.h"
#include "calendar/shots/AddressShot.h"
#include "calendar/shots/CardFixtures.h"
#include "calendar/store/CloudFill.h"
#include "platform/Defaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessel::calendar::TesselCalendarMenu {

void seedShotTemplates()
{
    // Builds a 30-minute template at 12:00; the templates differ in title, place and link alone.
    const auto one = [](const char *title, const char *place, std::optional<QString> url) {
        EventTemplate t;
        t.title = QString::fromUtf8(title);
        t.minutes = 30;
        t.place = QString::fromUtf8(place);
        t.hour = 12;
        t.minute = 0;
        t.url = std::move(url);
        return t;
    };
    // The first template has a link and the others have none, so the picture's data covers both
    // cases.
    const QList<EventTemplate> templates{
        one("TEST Weekly 1:1 (video)", "TEST video link", QStringLiteral("https://example.com/video/weekly")),
        one("TEST Huddle", "TEST Huddle room", std::nullopt),
        one("TEST Phone call", "TEST phone", std::nullopt),
        one("TEST Conference line", "TEST dial-in", std::nullopt)};
    // Each template writes itself through its own toJson, so the stored array follows that format.
    // The array is saved as compact JSON bytes under the QA key.
    QJsonArray list;
    for (const EventTemplate &t : templates)
        list.append(t.toJson());
    Defaults::standard().setValue(QString::fromUtf8(EntryStore::templatesQAKey),
                                  QJsonDocument(list).toJson(QJsonDocument::Compact));
}

std::unique_ptr<QWidget> shotMenu()
{
    // Makes a plain row with a title and a symbol. Rows that need more are kept in variables below
    // and changed before they are copied into the sections.
    const auto item = [](const char *title, const char *symbol) {
        CMItem row(QString::fromUtf8(title));
        row.symbol = QString::fromUtf8(symbol);
        return row;
    };
    CMItem duz = item("DuzEradez", "rectangle.split.3x1");
    duz.checked = true;
    CMItem notifications = item("Notifications", "tray");
    notifications.badge = QStringLiteral("3");
    CMItem calendars = item("Calendars", "list.bullet.circle");
    // The children are themselves a list of sections; here one section holds one row.
    calendars.children = {CMItem::Section{CMItem(QStringLiteral("TEST Work"))}};
    CMItem settings = item("Alerts and app settings", "bell.badge");
    settings.key = Qt::Key_Comma;
    settings.mods = Qt::ControlModifier;
    CMItem remove = item("Remove set", "trash");
    remove.destructive = true;
    // Three sections of three, four and one rows, in display order, with the destructive row by
    // itself at the end. The callback does nothing.
    const QList<CMItem::Section> sections{
        {duz, item("Month and Agenda", "calendar"), item("Year", "square.grid.3x3")},
        {item("Ask AI", "sparkles"), notifications, calendars, settings},
        {remove}};
    return std::make_unique<CMList>(sections, 270, [] {});
}

std::unique_ptr<QWidget> shotAskAI()
{
    return std::make_unique<AskAISheet>([](const QString &) {}, [](const QString &) {});
}

std::unique_ptr<QWidget> shotAddress()
{
    return std::make_unique<AddressShot>();
}

void shotBehind(bool on)
{
    // Turning it off passes no list at all, which differs from passing an empty list: the latter
    // would still be a fixture.
    if (on)
        CloudFill::shared().setFixtureBehind(
            CloudFill::AccountList{CloudFill::AccountCount{QString::fromUtf8(CardFixtures::testAddress), 3}});
    else
        CloudFill::shared().setFixtureBehind(std::nullopt);
}

void tourShot(std::optional<int> index)
{
    // The tour is one shared object, so the step set here remains until another call changes it.
    Tour::shared().setIndex(index);
}

} // namespace tessel::calendar::TesselCalendarMenu
