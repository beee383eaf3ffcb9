/*
 * Checks how launch times are worked out and kept, and the plain-text report that shows them
 * beside other facts. The parsing tests feed hand-written text to static functions, while the
 * storage tests write through Defaults or store() and read back with recent(). The report test
 * fills a StoreFacts, changes it in steps and compares the output line by line. The clock and the
 * counters are state shared by the whole process, so init() resets both before each test.
 */
#include "calendar/settings/Diagnostics.h"
#include "calendar/settings/LaunchClock.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTimeZone>
#include <QtTest>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;

class TestLaunchClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The report prints the zone's name, so the machine's own setting must not show through;
        // tzset() makes the C library take up the new value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void init()
    {
        // cleanup() has already emptied the pointer, so no older home is alive while the new one
        // is built.
        m_home = std::make_unique<test::TempHome>();
        LaunchClock::_resetForTests();
        // With no counters installed the report takes its numbers from Defaults, which the first
        // half of readout() relies on.
        Diagnostics::setCounters({});
    }
    void cleanup() { m_home.reset(); }

    void statParsing()
    {
        // A command name with blanks and a ")" of its own.
        QByteArray stat = "4242 (odd) name) S";
        // The state letter is field 3, and each filler equals its own field number, so 987654
        // lands in field 22, the start time. Reading one field off would give 21 or 23. Splitting
        // at the first ")" instead of the last would also shift by one and give 21.
        for (int field = 4; field <= 21; ++field)
            stat += ' ' + QByteArray::number(field);
        stat += " 987654 23 24";
        QCOMPARE(LaunchClock::startTicksFromStat(stat), std::optional<qint64>(987654));
        QCOMPARE(LaunchClock::startTicksFromStat("4242 (short) S 1 2"), std::nullopt);
        QCOMPARE(LaunchClock::bootTimeFromStat("cpu 1 2\nbtime 1700000000\nprocesses 9\n"),
                 std::optional<qint64>(1700000000));
        QCOMPARE(LaunchClock::bootTimeFromStat("cpu 1 2\n"), std::nullopt);
        // The real start time can't be known here, so the test only checks that there is one and
        // that it isn't in the future.
        const auto start = LaunchClock::processStartMs();
        QVERIFY(start);
        QVERIFY(*start <= QDateTime::currentMSecsSinceEpoch());
    }

    void measuresOncePerProcess()
    {
        LaunchClock::agendaCentered();
        QCOMPARE(LaunchClock::recent().size(), 1);
        QVERIFY(LaunchClock::recent().first() >= 0);
        // A second call in the same process must add nothing, so the list still holds one entry.
        LaunchClock::agendaCentered();
        QCOMPARE(LaunchClock::recent().size(), 1);
    }

    void keepsFive()
    {
        // The full list is written straight under the key; storing 6 must then drop the oldest
        // entry, 1, and append at the end.
        Defaults::standard().setValue(QLatin1String(LaunchClock::key), QVariantList{1, 2, 3, 4, 5});
        LaunchClock::store(6);
        QCOMPARE(LaunchClock::recent(), (QList<qint64>{2, 3, 4, 5, 6}));
    }

    void corruptValueStartsAfresh()
    {
        // One entry that isn't a number voids the whole list: the valid 1 goes too, and storing 9
        // gives {9}, not {1, 9}.
        Defaults::standard().setValue(QLatin1String(LaunchClock::key), QVariantList{1, QStringLiteral("x")});
        QVERIFY(LaunchClock::recent().isEmpty());
        LaunchClock::store(9);
        QCOMPARE(LaunchClock::recent(), QList<qint64>{9});
    }

    void readout()
    {
        Diagnostics::StoreFacts facts;
        facts.access = QStringLiteral("full");
        facts.accounts = 2;
        facts.calendars = 5;
        facts.hidden = 1;
        facts.occurrences = 40;
        facts.windowStart = QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC);
        facts.windowEnd = QDateTime(QDate(2026, 7, 1), QTime(0, 0), Qt::UTC);
        facts.syncCount = 3;
        // Sent replies are stored as a number, but held writes as a list whose length is reported,
        // here 2.
        Defaults::standard().setValue(QStringLiteral("rsvp.sent"), 4);
        Defaults::standard().setValue(QStringLiteral("calendar.writes.dry"),
                                      QVariantList{QStringLiteral("a"), QStringLiteral("b")});
        const QStringList lines = Diagnostics::text(facts).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.at(0), QStringLiteral("Tessel Calendar 1.0.0 (1)"));
        // What follows the machine name depends on the host, so only the start is compared.
        QVERIFY(lines.at(1).startsWith(QStringLiteral("Device: ") + Diagnostics::machine() +
                                       QStringLiteral(", ")));
        QCOMPARE(lines.at(2), QStringLiteral("Calendar access: full"));
        QCOMPARE(lines.at(3), QStringLiteral("Accounts: 2, calendars: 5, hidden: 1"));
        QCOMPARE(lines.at(4),
                 QStringLiteral("Events loaded: 40 (2026-05-01T00:00:00Z to 2026-07-01T00:00:00Z)"));
        QCOMPARE(lines.at(5), QStringLiteral("Syncs this launch: 3, last read: never"));
        QCOMPARE(lines.at(6), QStringLiteral("Launch to agenda (ms): "));
        QCOMPARE(lines.at(7), QStringLiteral("Network: online"));
        QCOMPARE(lines.at(8), QStringLiteral("Time zone: Europe/Berlin"));
        QCOMPARE(lines.at(9), QStringLiteral("Replies: 4 sent, 0 held by the dry run"));
        QCOMPARE(lines.at(10), QStringLiteral("Calendar writes held by the test run: 2"));
        QCOMPARE(lines.at(11), QStringLiteral("Problem: none"));

        facts.lastSync = QDateTime(QDate(2026, 6, 1), QTime(8, 30, 15), Qt::UTC);
        facts.offline = true;
        facts.lastError = QStringLiteral("Access was refused.");
        LaunchClock::store(812);
        LaunchClock::store(640);
        // Installed counters win over Defaults, which still hold 4 and two entries. The last one
        // returns 0, and that must be shown as 0 rather than fall back to the stored 2.
        Diagnostics::setCounters(
            {[] { return qint64(7); }, [] { return qint64(2); }, [] { return qint64(0); }});
        const QStringList again = Diagnostics::text(facts).split(QLatin1Char('\n'));
        QCOMPARE(again.at(5), QStringLiteral("Syncs this launch: 3, last read: 2026-06-01T08:30:15Z"));
        QCOMPARE(again.at(6), QStringLiteral("Launch to agenda (ms): 812, 640"));
        QCOMPARE(again.at(7), QStringLiteral("Network: offline"));
        QCOMPARE(again.at(9), QStringLiteral("Replies: 7 sent, 2 held by the dry run"));
        QCOMPARE(again.at(10), QStringLiteral("Calendar writes held by the test run: 0"));
        QCOMPARE(again.at(11), QStringLiteral("Problem: Access was refused."));

        // Files the store had to skip get a line of their own, after the events.
        facts.unreadableFiles = 2;
        // The extra line goes in at index 5, so the sync line moves from 5 to 6 and the total from
        // 12 to 13.
        const QStringList skipped = Diagnostics::text(facts).split(QLatin1Char('\n'));
        QCOMPARE(skipped.size(), 13);
        QCOMPARE(skipped.at(5), QStringLiteral("Calendar files that cannot be read: 2"));
        QVERIFY(skipped.at(6).startsWith(QStringLiteral("Syncs this launch: ")));
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestLaunchClock)
#include "tst_LaunchClock.moc"
