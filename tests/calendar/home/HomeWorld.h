#pragma once

// The home view's test world: a temporary home with one calendar ("Work", the user's) in a real vdir
// tree, a fixed clock, Berlin time and an English locale, a calendar store over it with a chosen first
// window, and an invitation store in fixture mode (no network).

#include "calendar/invites/InviteStore.h"
#include "calendar/settings/LaunchClock.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "calendar/store/FixtureCalendar.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QLocale>
#include <QTest>

#include <ctime>
#include <memory>

namespace tessel::test {

inline QDateTime berlin(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone("Europe/Berlin"));
}

// One event of the vdir tree.
struct HomeEvent
{
    HomeEvent(QString uid, QString title, QDateTime start, QDateTime end, bool allDay = false,
              QString extra = {})
        : uid(std::move(uid)), title(std::move(title)), start(std::move(start)), end(std::move(end)),
          allDay(allDay), extra(std::move(extra))
    {
    }
    QString uid;
    QString title;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString extra; // more iCalendar lines, each ending in "\n"
};

class HomeWorld
{
public:
    static void setUpProcess()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    HomeWorld() : invites(QStringList{QString::fromLatin1(calendar::InviteStore::fixturesSwitch)})
    {
        Clock::setForTests([this] { return now; });
        calendar::LaunchClock::_resetForTests();
        const QString work = root() + QStringLiteral("ann.lee@example.com/work/");
        VdirFixture::write(work + QStringLiteral("displayname"), "Work\n");
        VdirFixture::write(work + QStringLiteral("color"), "#0A84FF\n");
    }
    ~HomeWorld()
    {
        store.reset();
        Clock::setForTests({});
        calendar::FixtureCalendar::overrideOn(std::nullopt);
    }

    [[nodiscard]] static QString root() { return calendar::EventStore::mainRoot() + QLatin1Char('/'); }

    static QByteArray stamp(const QDateTime &date, bool allDay)
    {
        if (allDay)
            return date.toTimeZone(QTimeZone("Europe/Berlin")).date().toString(u"yyyyMMdd").toLatin1();
        return date.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'").toLatin1();
    }

    void write(const HomeEvent &event) const
    {
        QByteArray text =
            "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Home Test//EN\nBEGIN:VEVENT\nUID:" + event.uid.toUtf8() +
            "\nDTSTAMP:20260101T000000Z\n";
        const QByteArray value = event.allDay ? ";VALUE=DATE:" : ":";
        text += "DTSTART" + value + stamp(event.start, event.allDay) + "\n";
        text += "DTEND" + value + stamp(event.end, event.allDay) + "\n";
        text += "SUMMARY:" + event.title.toUtf8() + "\n" + event.extra.toUtf8();
        text += "END:VEVENT\nEND:VCALENDAR\n";
        VdirFixture::write(
            root() + QStringLiteral("ann.lee@example.com/work/") + event.uid + QStringLiteral(".ics"), text);
    }

    // A store whose first window runs `before` days before today's start to `after` days after it;
    // loaded when `wait` is true.
    calendar::CalendarStore &makeStore(int before = 14, int after = 75, bool wait = true)
    {
        calendar::CalendarStore::Setup setup;
        setup.cloud = &cloud;
        setup.network = new NetworkPath;
        const QDateTime today = now.date().startOfDay(QTimeZone("Europe/Berlin"));
        setup.window = calendar::CalendarStore::Range{today.addDays(-before), today.addDays(after)};
        store = std::make_unique<calendar::CalendarStore>(setup);
        setup.network->setParent(store.get());
        if (wait) waitForLoad();
        return *store;
    }
    // Waits for the store's next completed load after `count` (its current count by default).
    bool waitForLoad(std::optional<qint64> after = std::nullopt)
    {
        const qint64 before = after.value_or(-1);
        return QTest::qWaitFor([&] { return store->loaded() && store->loadCount() > before; },
                               tessel::test::mustComeMs);
    }

    // The features counted since the world began, by raw value.
    [[nodiscard]] QStringList counted() const { return Usage::recorded().mid(m_usageStart); }

    TempHome home;
    QDateTime now = berlin(2026, 3, 11, 10, 30); // a Wednesday
    calendar::CloudFill cloud;
    calendar::InviteStore invites;
    std::unique_ptr<calendar::CalendarStore> store;

private:
    qsizetype m_usageStart = Usage::recorded().size();
};

} // namespace tessel::test
