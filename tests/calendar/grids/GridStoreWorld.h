/*
 * Builds a calendar store from files on disk, so that grid tests go through real loading with a
 * clock they control. The constructor sets the test clock and names the calendars, add() writes
 * one file per event, and store() creates and loads the store on first use. Events added after
 * that call for reload(). The clock reads m_now, and the destructor drops the store before giving
 * the clock back.
 */
#pragma once

// The week and day grid's world for widget tests and pictures: a temporary home holding a vdir of
// three calendars (Work, Home, and one titled "Optional") whose events the test writes as iCalendar
// files, a calendar store over them loaded for the weeks around a fixed "now", and the window's
// palette for light or dark.

#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/EventStore.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QPalette>
#include <QTest>
#include <QWidget>

#include <memory>

namespace gridtest {

// One event as add() writes it. Text goes into the file unescaped, so a title or location that
// needs iCalendar escapes must already carry them.
struct GridEvent
{
    GridEvent(const QString &uid, const QString &title, const QDateTime &start, const QDateTime &end,
              bool allDay = false, const QString &calendar = QStringLiteral("work"),
              const QString &partstat = {}, bool cancelled = false, const QString &location = {})
        : uid(uid), title(title), start(start), end(end), allDay(allDay), calendar(calendar),
          partstat(partstat), cancelled(cancelled), location(location)
    {
    }

    QString uid;
    QString title;
    QDateTime start;
    // Exclusive: an all-day event on 12 March alone ends on 13 March.
    QDateTime end;
    bool allDay = false;
    QString calendar; // "work", "home" or "optional"
    QString partstat; // the user's answer: "TENTATIVE", "DECLINED", ...
    bool cancelled = false;
    QString location;
};

class GridPath : public tessel::NetworkPath
{
public:
    using NetworkPath::NetworkPath;
};

class GridStoreWorld
{
public:
    // The clock callback holds this object's address and reads m_now on each call, so setNow()
    // takes effect at once and the world must stay where it was made.
    explicit GridStoreWorld(const QDateTime &now) : m_now(now)
    {
        tessel::Clock::setForTests([this] { return m_now; });
        const QString root = tessel::calendar::EventStore::mainRoot() + QStringLiteral("/grid@example.com/");
        write(root + QStringLiteral("work/displayname"), "Work\n");
        write(root + QStringLiteral("work/color"), "#0A84FFFF\n");
        write(root + QStringLiteral("home/displayname"), "Home\n");
        write(root + QStringLiteral("home/color"), "#34C759FF\n");
        write(root + QStringLiteral("optional/displayname"), "Optional\n");
        write(root + QStringLiteral("optional/color"), "#AF52DEFF\n");
    }
    ~GridStoreWorld()
    {
        // The store goes first, while the clock still gives the fixed time.
        m_store.reset();
        tessel::Clock::setForTests({});
    }

    void setNow(const QDateTime &now) { m_now = now; }
    [[nodiscard]] QDateTime now() const { return m_now; }

    void add(const GridEvent &e)
    {
        // Timed values carry neither a zone nor a Z, so they are plain wall times: 9 March 09:15
        // becomes :20260309T091500, and an all-day 9 March ;VALUE=DATE:20260309.
        const auto stamp = [&](const QDateTime &t) {
            return e.allDay ? QStringLiteral(";VALUE=DATE:") + t.date().toString(QStringLiteral("yyyyMMdd"))
                            : QStringLiteral(":") + t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        };
        QString text =
            QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//grid test//EN\r\nBEGIN:VEVENT\r\n");
        text += QStringLiteral("UID:") + e.uid + QStringLiteral("@grid\r\nDTSTAMP:20260101T000000Z\r\n");
        text += QStringLiteral("DTSTART") + stamp(e.start) + QStringLiteral("\r\n");
        text += QStringLiteral("DTEND") + stamp(e.end) + QStringLiteral("\r\n");
        text += QStringLiteral("SUMMARY:") + e.title + QStringLiteral("\r\n");
        if (!e.location.isEmpty()) text += QStringLiteral("LOCATION:") + e.location + QStringLiteral("\r\n");
        if (e.cancelled) text += QStringLiteral("STATUS:CANCELLED\r\n");
        if (!e.partstat.isEmpty()) {
            text += QStringLiteral("ORGANIZER;CN=Bo Smith:mailto:bo@example.com\r\n");
            text += QStringLiteral("ATTENDEE;CN=Bo Smith;PARTSTAT=ACCEPTED:mailto:bo@example.com\r\n");
            text += QStringLiteral("ATTENDEE;CN=Grid;PARTSTAT=") + e.partstat +
                    QStringLiteral(":mailto:grid@example.com\r\n");
        }
        text += QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
        write(tessel::calendar::EventStore::mainRoot() + QStringLiteral("/grid@example.com/") + e.calendar +
                  QLatin1Char('/') + e.uid + QStringLiteral(".ics"),
              text.toUtf8());
    }

    // The store, loaded once; later calls give the same store.
    tessel::calendar::CalendarStore &store()
    {
        if (m_store) return *m_store;
        tessel::calendar::CalendarStore::Setup setup;
        setup.cloud = &m_cloud;
        auto *path = new GridPath;
        setup.network = path;
        // Sixty days back and ninety ahead of the time at the first call: for 11 March 2026, 10
        // January to 9 June. A later setNow() does not change this setup.
        setup.window = tessel::calendar::CalendarStore::Range{m_now.addDays(-60), m_now.addDays(90)};
        m_store = std::make_unique<tessel::calendar::CalendarStore>(setup);
        // The setup needs the path before the store exists; parenting it afterwards lets the store
        // delete it.
        path->setParent(m_store.get());
        if (!QTest::qWaitFor([this] { return m_store->loaded(); }, tessel::test::mustComeMs))
            QTest::qFail("the calendar store did not load", __FILE__, __LINE__);
        return *m_store;
    }

    // Loads again after files changed and waits for the new list.
    void reload()
    {
        // Going through store() makes sure a first load is done and counted, so only a further
        // load can raise the count.
        const qint64 before = store().loadCount();
        m_store->reload();
        if (!QTest::qWaitFor([&] { return m_store->loadCount() > before; }, tessel::test::mustComeMs))
            QTest::qFail("the calendar store did not load again", __FILE__, __LINE__);
    }

    // The calendar window's palette for one appearance, from the active theme.
    static QPalette palette(bool dark)
    {
        using namespace tessel::calendar;
        TesselTheme::activateStored();
        QPalette p;
        p.setColor(QPalette::Window, Theme::ground().resolve(dark));
        p.setColor(QPalette::WindowText, Theme::ink().resolve(dark));
        p.setColor(QPalette::Base, Theme::card().resolve(dark));
        p.setColor(QPalette::Text, Theme::ink().resolve(dark));
        p.setColor(QPalette::Button, Theme::card().resolve(dark));
        p.setColor(QPalette::ButtonText, Theme::ink().resolve(dark));
        return p;
    }

    tessel::test::TempHome home;

private:
    // QVERIFY leaves only this function, so a failed write marks the test failed while its caller
    // carries on.
    static void write(const QString &path, const QByteArray &text)
    {
        QVERIFY(tessel::test::VdirFixture::write(path, text));
    }

    QDateTime m_now;
    // Declared before m_store, which is given its address, so it is destroyed after the store.
    tessel::calendar::CloudFill m_cloud;
    std::unique_ptr<tessel::calendar::CalendarStore> m_store;
};

} // namespace gridtest
