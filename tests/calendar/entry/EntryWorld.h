/*
 * Sets the process up for a test of typed entries and takes its overrides of clock and writer back
 * at the end of its life. The constructor fixes zone, clock and writer before the store reads the
 * calendars. Tests then act on the store and compare what was written, said or counted.
 */
#pragma once

#include "calendar/store/CalendarStore.h"
#include "calendar/store/CalendarWriter.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QDirIterator>
#include <QSet>
#include <QTimeZone>

#include <ctime>
#include <memory>

namespace tessel::test {

// The typed-entry views' world: a TempHome holding VdirFixture's calendars ("Work", "home", the
// read-only "Team"), Berlin time, the clock at Wednesday 4 March 2026 10:00, and a calendar store
// that has read them. `shown` collects what the notice was asked to say.
struct EntryWorld
{
    // Members are built in this order and destroyed in reverse: the home must exist before `root`
    // asks for its path, and it outlives the store.
    TempHome home;
    QString root = calendar::EventStore::mainRoot();
    // A constructor cannot use QVERIFY, so a failed install is kept here for the test to check.
    // Without calendars it is true.
    bool ok = false;
    std::unique_ptr<calendar::CalendarStore> store;
    QStringList shown;
    std::function<void()> undo;

    explicit EntryWorld(bool withCalendars = true)
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Clock::setForTests([] { return at(4, 10); });
        calendar::CalendarWriter::setForceDryRun(false);
        // Gives the writer a bare command line in place of the test program's own, so options of
        // the test run do not reach it.
        calendar::CalendarWriter::setLaunchArguments(QStringList{QStringLiteral("tessel-calendar")});
        ok = !withCalendars || VdirFixture::install(root);
        store = std::make_unique<calendar::CalendarStore>();
        store->readAccess();
    }
    ~EntryWorld()
    {
        Clock::setForTests({});
        calendar::CalendarWriter::setForceDryRun(false);
        calendar::CalendarWriter::setLaunchArguments(std::nullopt);
    }

    static QDateTime at(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("Europe/Berlin"));
    }

    // The function keeps a pointer to this world, which must outlive whatever holds it. Texts add
    // up, but `undo` is only the latest action.
    [[nodiscard]] auto notice()
    {
        return [this](const QString &text, std::function<void()> action) {
            shown.append(text);
            undo = std::move(action);
        };
    }

    // Every event file under the calendar root.
    [[nodiscard]] QSet<QString> files() const
    {
        // Full paths in a set, so a test can compare the files before and after a write.
        QSet<QString> out;
        QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(it.next());
        return out;
    }

    [[nodiscard]] std::optional<calendar::CalendarRef> calendarTitled(const QString &title) const
    {
        for (const calendar::CalendarRef &c : store->calendars())
            if (c.title == title) return c;
        return std::nullopt;
    }

    [[nodiscard]] static int usage(const QString &feature)
    {
        // Counting from the epoch takes in all recorded use; a feature never used gives 0.
        for (const auto &[raw, count] : Usage::counts(QDateTime::fromSecsSinceEpoch(0)))
            if (raw == feature) return count;
        return 0;
    }
};

} // namespace tessel::test
