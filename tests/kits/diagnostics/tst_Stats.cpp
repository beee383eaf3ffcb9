#include "kits/diagnostics/Stats.h"
#include "kits/diagnostics/StatsSpan.h"
#include "menubar/shell/StatsConfig.h"
#include "support/StatsSummaryFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QtTest>

#include <memory>

using namespace tessel;

namespace {
// Takes seconds since 1970 and gives a UTC time, so the expected "t" values below can be written
// as the same plain numbers.
QDateTime at(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

// Reads the log as one object per line. A log that cannot be opened gives an empty list, the same
// as an empty log, and a line that is not valid JSON still counts, as an empty object.
QList<QJsonObject> eventLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QJsonObject> lines;
    // The newline that ends the last line leaves an empty piece after the split, which must not
    // count as an event.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

// Every file under a folder with its bytes, by path relative to the folder.
QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden files are included, so a leftover dot file in the folder also shows up as a
    // difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An unreadable file keeps its place in the map under a marker, so losing read permission
        // counts as a change instead of looking like an empty file.
        contents.insert(QDir(folder).relativeFilePath(path),
                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return contents;
}
} // namespace

class TestStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Local time becomes UTC before any time is handled, so no day can depend on the machine's
        // zone. tzset makes the C library take up the new value.
        qputenv("TZ", "UTC");
        tzset();
        // The "real" folder lives in a home of its own that already holds the files of a machine where
        // the program ran; no case may change them.
        m_realHome = std::make_unique<test::TempHome>();
        // The temporary home has to exist first, because install derives the real folder from the
        // current home. The check below stops the run before anything is written if that folder
        // lies elsewhere.
        menubar::StatsConfig::install();
        QVERIFY(Stats::_realHomeForTests().startsWith(m_realHome->home() + QLatin1Char('/')));
        QDir().mkpath(Stats::_realHomeForTests());
        QFile events(Stats::_realHomeForTests() + QLatin1Char('/') + QLatin1String(Stats::eventsFileName));
        QVERIFY(events.open(QIODevice::WriteOnly));
        events.write("{\"e\":\"app.launch\",\"t\":1690000000}\n");
        events.close();
        // The baseline for the whole run. It must hold exactly the one file written above, or
        // later comparisons would prove little.
        m_realContents = folderContents(Stats::_realHomeForTests());
        QCOMPARE(m_realContents.size(), 1);
    }

    void cleanupTestCase()
    {
        // The path is spelled out from m_realHome instead of asked of Stats, so the comparison
        // does not depend on where the last case left Stats pointing.
        QCOMPARE(folderContents(m_realHome->home() + QStringLiteral("/.local/share/tessel-calendar")),
                 m_realContents);
        m_realHome.reset();
    }

    // The settings outlive a case, so each is put back here: burstFlushesOnceWithBothLines
    // shortens the interval, rotatesAtExactlyTheLimit lowers the size limit and
    // selftestRunIsMutedUntilHomeMoves sets the selftest flag.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        Stats::setUnderSelftest(false);
        Stats::setFlushInterval(3600);
        Stats::setEventsMaxBytes(1000000);
        Stats::_resetForTests(m_home->path() + QStringLiteral("/stats"));
    }

    void cleanup()
    {
        // The case's home goes before install runs again, or install would derive the real folder
        // from a home that is about to vanish.
        m_home.reset();
        // A case may have pointed the real folder into its own home; it comes back to the real one.
        menubar::StatsConfig::install();
    }

    // Two uses within one 0.3 s interval share a single timed flush. No flushNow is called, so
    // this case depends on the timer and needs the event loop that the QTRY macros run.
    void burstFlushesOnceWithBothLines()
    {
        Stats::setFlushInterval(0.3);
        Stats::_resetForTests(m_home->path() + QStringLiteral("/burst"));
        Stats::record(QStringLiteral("panel.open"), at(1700000000));
        Stats::record(QStringLiteral("panel.open"), at(1700000003));
        // Recording alone must not touch the disk; the file may appear only once the timer fires.
        QVERIFY(!QFile::exists(Stats::eventsPath()));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Stats::eventsPath()), 3000);
        // The file can exist before the flush is over, so the queue is waited for as well before
        // the lines are read.
        QTRY_COMPARE(Stats::pendingEvents(), 0);
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).value(QStringLiteral("e")).toString(), QStringLiteral("panel.open"));
        QCOMPARE(lines.at(1).value(QStringLiteral("t")).toDouble(), 1700000003.0);
        const QJsonObject feature = test::statsSummaryOnDisk()
                                        .value(QStringLiteral("features"))
                                        .toObject()
                                        .value(QStringLiteral("panel.open"))
                                        .toObject();
        QCOMPARE(feature.value(QStringLiteral("n")).toInt(), 2);
        QCOMPARE(feature.value(QStringLiteral("first")).toDouble(), 1700000000.0);
        QCOMPARE(feature.value(QStringLiteral("last")).toDouble(), 1700000003.0);
        QCOMPARE(test::statsSummaryOnDisk().value(QStringLiteral("schema")).toInt(), 4);
        QCOMPARE(test::statsSummaryOnDisk().value(QStringLiteral("app")).toString(),
                 QStringLiteral("tessel-calendar-mac"));
    }

    // Each call misses the known names in its own way: an id one ending off panel.open, a step the
    // onboarding flow lacks, a flow that does not exist, and a span of an unknown id. None may
    // queue an event or leave the summary needing a write.
    void unknownIdsAndStepsDoNothing()
    {
        Stats::record(QStringLiteral("panel.opened"), at(1700000000));
        Stats::funnel(QStringLiteral("onboarding"), QStringLiteral("skipped"), at(1700000000));
        Stats::funnel(QStringLiteral("signup"), QStringLiteral("shown"), at(1700000000));
        Stats::begin(QStringLiteral("nope"), QStringLiteral("k"), at(1700000000));
        QCOMPARE(Stats::pendingEvents(), 0);
        QVERIFY(!Stats::pendingWrite());
        QVERIFY(Stats::snapshot().isEmpty());
        // Callers' tests still see what they asked for.
        QVERIFY(Stats::recorded().contains(QStringLiteral("panel.opened")));
    }

    void eventLineShape()
    {
        Stats::setSessionToken(QStringLiteral("ab12cd34"));
        Stats::record(QStringLiteral("alert.shown"), at(1700000000.12345));
        // A funnel step goes into the same log as a use, under the flow and the step joined by a
        // dot.
        Stats::funnel(QStringLiteral("onboarding"), QStringLiteral("shown"), at(1700000001.0005));
        Stats::flushNow();
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 2);
        const QJsonObject first = lines.at(0);
        // Exactly these five keys: "d" is missing because it belongs to the line that ends a span.
        QCOMPARE(first.keys(), (QStringList{"b", "e", "s", "t", "v"}));
        QCOMPARE(first.value(QStringLiteral("t")).toDouble(), 1700000000.123);
        QCOMPARE(first.value(QStringLiteral("s")).toString(), QStringLiteral("ab12cd34"));
        QCOMPARE(first.value(QStringLiteral("b")).toString(), QStringLiteral("1"));
        QCOMPARE(lines.at(1).value(QStringLiteral("e")).toString(), QStringLiteral("onboarding.shown"));
        QCOMPARE(lines.at(1).value(QStringLiteral("t")).toDouble(), 1700000001.001);
        // Written compactly with sorted keys.
        QFile file(Stats::eventsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The prefix stops at the comma after "t"; "v" follows, and its value is left open here.
        QVERIFY(file.readLine().startsWith(
            "{\"b\":\"1\",\"e\":\"alert.shown\",\"s\":\"ab12cd34\",\"t\":1700000000.123,"));
        // One call feeds both places: the log line above and the count of the flow's first step.
        QCOMPARE(Stats::funnelReport(QStringLiteral("onboarding")).first().count, 1);
    }

    void sessionTokenIsEightLowerHexDigits()
    {
        Stats::setSessionToken(QString());
        // A UUID without braces has its first dash after eight characters, so the piece taken here
        // holds hex digits alone.
        Stats::setSessionToken(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(Stats::sessionToken()).hasMatch());
    }

    // Muting takes two things together: the selftest flag and the real folder as home. The first
    // half has both and must write nothing, even on an explicit flush; the second half keeps the
    // flag, moves the home and records normally.
    void selftestRunIsMutedUntilHomeMoves()
    {
        Stats::setUnderSelftest(true);
        QVERIFY(Stats::_realHomeForTests().startsWith(m_realHome->home() + QLatin1Char('/')));
        Stats::_resetForTests(Stats::_realHomeForTests());
        QVERIFY(Stats::muted());
        Stats::record(QStringLiteral("panel.open"), at(1700000000));
        Stats::noteSession(at(1700000000));
        QCOMPARE(Stats::pendingEvents(), 0);
        Stats::flushNow();
        QCOMPARE(folderContents(Stats::_realHomeForTests()), m_realContents);

        Stats::_resetForTests(m_home->path() + QStringLiteral("/moved"));
        QVERIFY(!Stats::muted());
        Stats::record(QStringLiteral("panel.open"), at(1700000000));
        Stats::flushNow();
        QCOMPARE(eventLines(m_home->path() + QStringLiteral("/moved/usage-events.jsonl")).size(), 1);
        Stats::setUnderSelftest(false);
    }

    // The size is checked before the append. A log of 1000000 bytes has reached the limit of
    // 1000000, so it replaces the older rotated file and the new event starts a fresh log.
    void rotatesAtExactlyTheLimit()
    {
        QDir().mkpath(Stats::home());
        QFile full(Stats::eventsPath());
        QVERIFY(full.open(QIODevice::WriteOnly));
        full.write(QByteArray(1000000, 'x'));
        full.close();
        QFile older(Stats::eventsRotatedPath());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("old\n");
        older.close();

        Stats::record(QStringLiteral("panel.day"), at(1700000000));
        Stats::flushNow();
        // The size proves the rotation: the four bytes of the older file are gone and the full log
        // is in its place. The filler has no newline, so a count of lines alone could not tell an
        // append from a fresh file.
        QCOMPARE(QFileInfo(Stats::eventsRotatedPath()).size(), 1000000);
        QCOMPARE(eventLines(Stats::eventsPath()).size(), 1);

        // One byte under the limit appends instead.
        Stats::setEventsMaxBytes(QFileInfo(Stats::eventsPath()).size() + 1);
        Stats::record(QStringLiteral("panel.day"), at(1700000001));
        Stats::flushNow();
        QCOMPARE(eventLines(Stats::eventsPath()).size(), 2);
        QCOMPARE(QFileInfo(Stats::eventsRotatedPath()).size(), 1000000);
    }

    // Events that cannot be written stay queued up to 5000, and the oldest go first. Of 5003
    // events the ones at +0, +1 and +2 are lost, so the log later runs from 1700000003 to
    // 1700005002.
    void failingWritesKeepTheNewest5000InOrder()
    {
        // A file where the folder should be makes every write fail.
        const QString blocker = m_home->path() + QStringLiteral("/blocked");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The home lies beneath a plain file, so its folder cannot be created.
        Stats::_resetForTests(blocker + QStringLiteral("/stats"));
        for (int i = 0; i < 5003; ++i)
            Stats::record(QStringLiteral("panel.open"), at(1700000000 + i));
        Stats::flushNow();
        QCOMPARE(Stats::pendingEvents(), 5000);
        QVERIFY(Stats::lastEventError().has_value());
        QVERIFY(Stats::lastWriteError().has_value());
        QVERIFY(Stats::pendingWrite());

        // With the file gone the folder can be made, and the next flush writes the kept queue and
        // clears the error without anything being recorded again.
        QVERIFY(QFile::remove(blocker));
        Stats::flushNow();
        QCOMPARE(Stats::pendingEvents(), 0);
        QVERIFY(!Stats::lastEventError().has_value());
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 5000);
        QCOMPARE(lines.first().value(QStringLiteral("t")).toDouble(), 1700000003.0);
        QCOMPARE(lines.last().value(QStringLiteral("t")).toDouble(), 1700005002.0);
        QVERIFY(!Stats::pendingWrite());
        // The summary counts uses as they happen, apart from the queue, so it has all 5003
        // although three lines never reached the log.
        QCOMPARE(test::statsSummaryOnDisk()
                     .value(QStringLiteral("features"))
                     .toObject()
                     .value(QStringLiteral("panel.open"))
                     .toObject()
                     .value(QStringLiteral("n"))
                     .toInt(),
                 5003);
    }

    // noteSession logs app.launch by itself, so two calls and one explicit record make three
    // lines. The totals keep them apart: activity counts the two sessions, while the feature count
    // has just the one record.
    void launchWritesTwoLinesSharingTheSession()
    {
        const QDateTime now = at(1700000000);
        Stats::noteSession(now);
        Stats::record(QStringLiteral("app.launch"), now);
        Stats::noteSession(now.addSecs(3600));
        Stats::flushNow();
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 3);
        for (const QJsonObject &line : lines) {
            QCOMPARE(line.value(QStringLiteral("e")).toString(), QStringLiteral("app.launch"));
            QCOMPARE(line.value(QStringLiteral("s")).toString(),
                     lines.first().value(QStringLiteral("s")).toString());
        }
        const Stats::Activity activity = Stats::activity(30, now);
        QCOMPARE(activity.launches, 2);
        // 1700000000 is 22:13:20 UTC, so the session an hour later, at 23:13:20, still falls on
        // the same day.
        QCOMPARE(activity.activeDays, 1);
        QCOMPARE(Stats::snapshot().first().count, 1);
    }

    // Days 0 to 60 make 61 different days, one more than is kept. The earliest, 1 January, drops
    // out, which leaves 2 January to 2 March.
    void sixtyOneActiveDaysKeepSixty()
    {
        const QDateTime first = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        for (int day = 0; day <= 60; ++day)
            Stats::noteSession(first.addDays(day));
        Stats::flushNow();
        const QJsonArray days = test::statsSummaryOnDisk()
                                    .value(QStringLiteral("activity"))
                                    .toObject()
                                    .value(QStringLiteral("days"))
                                    .toArray();
        QCOMPARE(days.size(), 60);
        QCOMPARE(days.first().toString(), QStringLiteral("2026-01-02"));
        QCOMPARE(days.last().toString(), QStringLiteral("2026-03-02"));
    }

    void spanOfTwoPointThreeFourSeconds()
    {
        const QDateTime start = at(1700000000);
        Stats::begin(QStringLiteral("panel.open"), QStringLiteral("v1"), start);
        // A second begin with the same id and key changes nothing: the span still runs from the
        // first start, giving 2.34 s and not 1.34 s, with one use and one opening line.
        Stats::begin(QStringLiteral("panel.open"), QStringLiteral("v1"), start.addSecs(1));
        Stats::end(QStringLiteral("panel.open"), QStringLiteral("v1"), start.addMSecs(2340));
        Stats::flushNow();
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 2);
        QVERIFY(!lines.at(0).contains(QStringLiteral("d")));
        // The log line rounds the duration to a tenth, 2.34 to 2.3, while the running total below
        // keeps the full value.
        QCOMPARE(lines.at(1).value(QStringLiteral("d")).toDouble(), 2.3);
        QCOMPARE(lines.at(1).value(QStringLiteral("t")).toDouble(), 1700000002.34);
        const QList<Stats::TimeSpent> spent = Stats::timeSpent();
        QCOMPARE(spent.size(), 1);
        QVERIFY(qAbs(spent.first().seconds - 2.34) < 1e-6); // seconds since 1970 as doubles
        const Stats::FeatureStat stat = Stats::snapshot().first();
        QCOMPARE(stat.count, 1);
        // Ending a span adds no use but moves the last use to the end time.
        QCOMPARE(stat.last, start.addMSecs(2340));
    }

    // Spans of one id with different keys run side by side and are summed, not merged: 3 - 0 plus
    // 5 - 1 gives 7 seconds, though only 5 passed on the clock. An end without a begin adds
    // neither time nor a use.
    void overlappingSpansAddBoth()
    {
        const QDateTime start = at(1700000000);
        Stats::begin(QStringLiteral("alert.shown"), QStringLiteral("a"), start);
        Stats::begin(QStringLiteral("alert.shown"), QStringLiteral("b"), start.addSecs(1));
        Stats::end(QStringLiteral("alert.shown"), QStringLiteral("a"), start.addSecs(3));
        Stats::end(QStringLiteral("alert.shown"), QStringLiteral("b"), start.addSecs(5));
        Stats::end(QStringLiteral("alert.shown"), QStringLiteral("c"), start.addSecs(6)); // never begun
        QCOMPARE(Stats::timeSpent().first().seconds, 7.0);
        QCOMPARE(Stats::snapshot().first().count, 2);
    }

    // Leaving closes the open spans at that moment and remembers them; returning opens the
    // remembered ones again from the time of return. Time away is therefore never counted.
    void leaveReturnAndLateEnd()
    {
        const QDateTime start = at(1700000000);
        Stats::noteSession(start);
        Stats::begin(QStringLiteral("panel.open"), QStringLiteral("k"), start);
        Stats::appDidLeave(start.addSecs(10));
        // Leaving closed both spans and flushed.
        QCOMPARE(Stats::pendingEvents(), 0);
        // This end adds no time, but it also takes the span off the remembered ones. Otherwise the
        // return at 100 would reopen it and the leave at 110 would add another 10 seconds.
        Stats::end(QStringLiteral("panel.open"), QStringLiteral("k"), start.addSecs(20)); // already counted
        QHash<QString, double> spent;
        for (const auto &entry : Stats::timeSpent())
            spent.insert(entry.id, entry.seconds);
        QCOMPARE(spent.value(QStringLiteral("panel.open")), 10.0);
        QCOMPARE(spent.value(QStringLiteral("app.active")), 10.0);

        Stats::begin(QStringLiteral("panel.open"), QStringLiteral("k2"), start.addSecs(30));
        // app.active has been suspended since the first leave and is not running now. It must stay
        // remembered through this second leave, or the return at 100 would not resume it.
        Stats::appDidLeave(start.addSecs(40));
        Stats::appDidReturn(start.addSecs(100));
        Stats::end(QStringLiteral("panel.open"), QStringLiteral("k2"), start.addSecs(104));
        Stats::appDidLeave(start.addSecs(110));
        spent.clear();
        for (const auto &entry : Stats::timeSpent())
            spent.insert(entry.id, entry.seconds);
        // k gives 0 to 10, k2 gives 30 to 40 and then 100 to 104 after the return. app.active runs
        // from 0 to 10 and from 100 to 110.
        QCOMPARE(spent.value(QStringLiteral("panel.open")), 10.0 + 10.0 + 4.0);
        QCOMPARE(spent.value(QStringLiteral("app.active")), 10.0 + 10.0);
        // Nothing here calls flushNow: appDidLeave has already put the total on disk.
        const QJsonObject durations =
            test::statsSummaryOnDisk().value(QStringLiteral("durations")).toObject();
        QCOMPARE(durations.value(QStringLiteral("app.active")).toDouble(), 20.0);
    }

    // Without a session or a span before it, a return must not start app.active, or the leave 50
    // seconds later would count time.
    void returnWithNothingSuspendedOpensNothing()
    {
        Stats::appDidReturn(at(1700000000));
        Stats::appDidLeave(at(1700000050));
        QVERIFY(Stats::timeSpent().isEmpty());
    }

    // A span of app.launch adds its time but no use, unlike record with the same id, which does
    // count one.
    void beginOfABuiltInIdCountsNoUse()
    {
        Stats::begin(QStringLiteral("app.launch"), QStringLiteral("x"), at(1700000000));
        Stats::end(QStringLiteral("app.launch"), QStringLiteral("x"), at(1700000004));
        QVERIFY(Stats::snapshot().isEmpty());
        QCOMPARE(Stats::timeSpent().first().seconds, 4.0);
    }

    void quitClosesTheSessionSpanAndFlushes()
    {
        // Point the real folder into this test's home, as a real launch would have it.
        menubar::StatsConfig::install();
        QVERIFY(Stats::_realHomeForTests().startsWith(m_home->home() +
                                                      QStringLiteral("/.local/share/tessel-calendar")));
        Stats::_resetForTests(Stats::_realHomeForTests());
        // The quit handler takes no time from the test and uses the real clock, so the launch has
        // to be recent. Time goes on passing, hence "at least 5" below.
        const QDateTime launched = QDateTime::currentDateTimeUtc().addSecs(-5);
        Stats::noteSession(launched);
        // Just the launch is queued: noteSession also opens app.active, but that span leaves no
        // line until it ends.
        QCOMPARE(Stats::pendingEvents(), 1);
        // The signal is private to Qt; the meta-object system can still raise it.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(Stats::pendingEvents(), 0);
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.last().value(QStringLiteral("e")).toString(), QStringLiteral("app.active"));
        QVERIFY(lines.last().value(QStringLiteral("d")).toDouble() >= 5.0);
        QVERIFY(test::statsSummaryOnDisk()
                    .value(QStringLiteral("durations"))
                    .toObject()
                    .value(QStringLiteral("app.active"))
                    .toDouble() >= 5.0);
    }

    // Showing a widget begins a span and hiding it ends one. Both widgets use the same id at the
    // same time, so each needs a key of its own. The first is shown twice and the second once:
    // three uses, three ends, six lines.
    void widgetOnScreenIsASpan()
    {
        QWidget first;
        QWidget second;
        const StatsSpan *span = StatsSpan::attach(&first, QStringLiteral("panel.open"));
        StatsSpan::attach(&second, QStringLiteral("panel.open"));
        QCOMPARE(span->token().size(), 8);
        first.show();
        second.show();
        first.hide();
        first.show();
        first.hide();
        second.hide();
        QCOMPARE(Stats::snapshot().first().count, 3);
        Stats::flushNow();
        const QList<QJsonObject> lines = eventLines(Stats::eventsPath());
        QCOMPARE(lines.size(), 6);
        int ends = 0;
        for (const QJsonObject &line : lines)
            ends += line.contains(QStringLiteral("d")) ? 1 : 0;
        QCOMPARE(ends, 3);
    }

    // The end lies ten seconds before the begin. The difference of -10 counts as 0, so a clock set
    // back cannot shrink a total, and the id still gets its entry.
    void clockSetBackCountsZero()
    {
        Stats::begin(QStringLiteral("panel.open"), QStringLiteral("k"), at(1700000010));
        Stats::end(QStringLiteral("panel.open"), QStringLiteral("k"), at(1700000000));
        QCOMPARE(Stats::timeSpent().first().seconds, 0.0);
    }

private:
    // Lives for the whole run, around the m_home of each case, and is released last.
    std::unique_ptr<test::TempHome> m_realHome;
    QMap<QString, QByteArray> m_realContents;
    std::unique_ptr<test::TempHome> m_home;
};

// This needs an application that can show widgets, for widgetOnScreenIsASpan.
QTEST_MAIN(TestStats)
#include "tst_Stats.moc"
