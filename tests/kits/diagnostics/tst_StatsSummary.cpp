/*
 * Tests how the usage summary is loaded, cleaned, saved and reported. Most cases put a
 * hand-written file in place, let Stats load it, and then look at its answers or at what the next
 * flush writes back. Stats loads the file on first use after a reset, not during the reset, so a
 * case has to write its file before it asks or records anything. Times are passed in, which makes
 * day windows and report texts exact.
 */
#include "kits/diagnostics/Stats.h"
#include "kits/diagnostics/StatsConfiguring.h"
#include "menubar/shell/StatsConfig.h"
#include "support/StatsSummaryFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <unistd.h>

using namespace tessel;

namespace {
const QDateTime writeTime = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
// Used to make the summary need a write. No row of loadsSections_data has this id, so it can be
// taken out again without hiding a result.
const QString dirtyId = QStringLiteral("panel.quickadd");

// This application's settings with an earlier folder name to carry the summary over from.
class LegacyStatsConfig final : public StatsConfiguring
{
public:
    // All but the earlier folder name and the home override comes from the shared settings, so the
    // carried file is judged by the same ids and flows as in the other cases.
    QString appKey() const override { return menubar::StatsConfig::shared().appKey(); }
    QString supportName() const override { return menubar::StatsConfig::shared().supportName(); }
    QString legacySupportName() const override { return QStringLiteral("Tessel Calendar Beta"); }
    QString fileName() const override { return menubar::StatsConfig::shared().fileName(); }
    QString homeOverride() const override { return {}; }
    QSet<QString> known() const override { return menubar::StatsConfig::shared().known(); }
    QList<QPair<QString, QStringList>> knownFlows() const override
    {
        return menubar::StatsConfig::shared().knownFlows();
    }
};

// Creates the missing folders too, since a reset does not promise that the home exists. A failed
// QVERIFY here marks the test as failed but returns from this helper only; the calling case goes
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestStatsSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Day keys must not shift with the machine's zone, so local time is set to UTC before any
        // date is used.
        qputenv("TZ", "UTC");
        tzset();
        menubar::StatsConfig::install();
        // An hour between flushes keeps the timer from writing in the middle of a case.
        Stats::setFlushInterval(3600);
        Stats::setUnderSelftest(false);
    }

    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        // Forgets what the previous case loaded and points to a folder without a summary, which
        // the case may still fill before the first use.
        Stats::_resetForTests(m_home->path() + QStringLiteral("/stats"));
    }

    void cleanup() { m_home.reset(); }

    void noFileStartsEmpty()
    {
        QVERIFY(Stats::snapshot().isEmpty());
        QCOMPARE(Stats::report(writeTime), QStringLiteral("usage stats: nothing recorded yet"));
        Stats::_recordForTests(QStringLiteral("panel.open"), writeTime);
        // The time handed to the flush is what ends up as "updated", so the value can be compared
        // exactly.
        Stats::_flushForTests(writeTime);
        QCOMPARE(test::statsSummaryOnDisk().value(QStringLiteral("schema")).toInt(), 4);
        QCOMPARE(test::statsSummaryOnDisk().value(QStringLiteral("updated")).toDouble(),
                 double(writeTime.toSecsSinceEpoch()));
    }

    // Each row loads one section from a file, then a write (made dirty by one use of another id)
    // shows what was kept.
    void loadsSections_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("expected");
        // A bad count costs just its own entry. The cap turns 2000000000000 into 1099511627776,
        // which is 2 to the power of 40, and a missing "last" takes the value of "first".
        QTest::addRow("features: unknown id, negative and fractional n dropped; n capped")
            << QByteArray(R"({"features": {"nope": {"n": 1, "first": 1, "last": 2},
                   "panel.open": {"n": -1, "first": 1, "last": 2}, "panel.join": {"n": 2.5, "first": 1, "last": 2},
                   "alert.join": {"n": 2000000000000, "first": 1, "last": 2}, "alert.test": {"n": 3, "first": 5}}})")
            << "features"
            << QByteArray(
                   R"({"alert.join": {"n": 1099511627776, "first": 1, "last": 2}, "alert.test": {"n": 3, "first": 5, "last": 5}})");
        // An entry that is not an object spoils the whole section, so the valid panel.open is lost
        // with it.
        QTest::addRow("features of the wrong shape read as empty")
            << QByteArray(R"({"features": {"panel.open": {"n": 1, "first": 1, "last": 2}, "x": 3}})")
            << "features" << QByteArray("{}");
        // Day keys need two digits for the month: "2026-5-30" is dropped although it names a real
        // day.
        QTest::addRow("daily: short day key and negative count dropped")
            << QByteArray(
                   R"({"daily": {"panel.open": {"2026-05-30": 2, "2026-5-30": 1, "2026-05-31": -3}, "nope": {"2026-05-30": 1}}})")
            << "daily" << QByteArray(R"({"panel.open": {"2026-05-30": 2}})");
        // Stricter than features, where a fraction drops one entry: here a single 2.5 empties the
        // whole section.
        QTest::addRow("daily with a fraction reads as empty")
            << QByteArray(R"({"daily": {"panel.open": {"2026-05-30": 2.5}}})") << "daily" << QByteArray("{}");
        // A negative funnel count is kept as 0, while a negative daily count or duration is
        // dropped.
        QTest::addRow("funnels: unknown step and dotless key dropped, negative as 0")
            << QByteArray(
                   R"({"funnels": {"onboarding.shown": 4, "onboarding.skipped": 1, "onboarding": 2, "onboarding.tested": -2}})")
            << "funnels" << QByteArray(R"({"onboarding.shown": 4, "onboarding.tested": 0})");
        QTest::addRow("durations: built-in kept, negative dropped")
            << QByteArray(R"({"durations": {"app.active": 12.5, "panel.open": -4, "nope": 3}})")
            << "durations" << QByteArray(R"({"app.active": 12.5})");
        QTest::addRow("activity: duplicates and 70 keys leave the latest 60") <<
            [] {
                // Days 0 to 69 run from 1 January to 11 March, followed by a repeat of 5 January
                // and a key that is no date.
                QJsonArray days;
                for (int i = 0; i < 70; ++i)
                    days.append(QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate));
                days.append(QStringLiteral("2026-01-05"));
                days.append(QStringLiteral("bad"));
                return QJsonDocument(QJsonObject{{QStringLiteral("activity"),
                                                  QJsonObject{{QStringLiteral("days"), days},
                                                              {QStringLiteral("launches"), -5}}}})
                    .toJson();
            }() << "activity" <<
            [] {
                QJsonArray days;
                // The latest 60 of the 70 days are 10 to 69, so the list starts at 11 January. The
                // negative launch count becomes 0.
                for (int i = 10; i < 70; ++i)
                    days.append(QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate));
                return QJsonDocument(
                           QJsonObject{{QStringLiteral("days"), days}, {QStringLiteral("launches"), 0}})
                    .toJson();
            }();
    }
    void loadsSections()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QByteArray, expected);
        // This has to come before the record below, which triggers the load.
        writeFile(Stats::path(), file);
        // Without a change the flush would have nothing to save, and the comparison would see the
        // raw input file instead of the cleaned section.
        Stats::_recordForTests(dirtyId, writeTime);
        Stats::_flushForTests(writeTime);
        QJsonObject written = test::statsSummaryOnDisk().value(section).toObject();
        // The extra use appears in features and daily; for the other sections this removes
        // nothing.
        written.remove(dirtyId);
        QCOMPARE(written, QJsonDocument::fromJson(expected).object());
    }

    void carriesTheSummaryFromAnEarlierFolder()
    {
        // Static, so the object outlives the pointer given to configure, whoever still holds it.
        static const LegacyStatsConfig legacy;
        Stats::configure(&legacy);
        const QString old =
            m_home->home() + QStringLiteral("/.local/share/Tessel Calendar Beta/usage-stats.json");
        writeFile(old, R"({"features": {"panel.open": {"n": 7, "first": 1, "last": 2}}})");
        // The earlier folder is looked for beside the real one, so this case needs the real folder
        // as home, which here lies inside the temporary home. The load in the next line does the
        // move: the old file is gone afterwards.
        Stats::_resetForTests(Stats::_realHomeForTests());
        QCOMPARE(Stats::snapshot().first().count, 7);
        QVERIFY(!QFile::exists(old));
        QVERIFY(
            QFile::exists(m_home->home() + QStringLiteral("/.local/share/tessel-calendar/usage-stats.json")));
        // Puts the usual settings back, as initTestCase installs them just once for all cases.
        menubar::StatsConfig::install();
    }

    // With neither "first" nor "last" in the file, the time of loading stands in for both. The
    // second of slack allows for a stored time that is coarser than the clock.
    void missingFirstTakesTheLoadTime()
    {
        writeFile(Stats::path(), R"({"features": {"panel.open": {"n": 3}}})");
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const Stats::FeatureStat stat = Stats::snapshot().first();
        QVERIFY(stat.first >= before);
        QCOMPARE(stat.last, stat.first);
        QCOMPARE(stat.count, 3);
    }

    void openingBraceAloneIsMovedAside()
    {
        writeFile(Stats::path(), "{");
        // This use triggers the load, which finds broken JSON and renames the file before anything
        // is flushed. The summary starts empty and the old bytes survive under the new name.
        Stats::_recordForTests(QStringLiteral("panel.open"), writeTime);
        const QStringList aside =
            QDir(Stats::home()).entryList({QStringLiteral("usage-stats.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        // The part after the last dash is the time of the move in seconds since 1970, from the
        // real clock and not from writeTime.
        const qint64 seconds = aside.first().section(QLatin1Char('-'), -1).toLongLong();
        QVERIFY(qAbs(seconds - QDateTime::currentSecsSinceEpoch()) < 5);
        QVERIFY(!QFile::exists(Stats::path()));
        Stats::_flushForTests(writeTime);
        const QJsonObject features = test::statsSummaryOnDisk().value(QStringLiteral("features")).toObject();
        QCOMPARE(features.keys(), QStringList{QStringLiteral("panel.open")});
        QFile moved(Stats::home() + QLatin1Char('/') + aside.first());
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), QByteArray("{"));
    }

    // Both rows have something at the path that cannot be read at all. Unlike broken JSON it is
    // not moved aside; it stays where it is and blocks saving.
    void unreadableFileIsNeverOverwritten_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::addRow("a folder where the file should be") << true;
        QTest::addRow("a file without read permission") << false;
    }
    void unreadableFileIsNeverOverwritten()
    {
        QFETCH(bool, folderInPlace);
        if (folderInPlace) {
            QVERIFY(QDir().mkpath(Stats::path()));
        } else {
            if (::geteuid() == 0) QSKIP("root reads files without permission");
            writeFile(Stats::path(), R"({"features": {}})");
            QVERIFY(QFile::setPermissions(Stats::path(), QFileDevice::Permissions()));
        }
        Stats::record(QStringLiteral("panel.open"), writeTime);
        Stats::flushNow();
        // The event log does not depend on the summary and is still written. The summary stays
        // pending, so its counts are held in memory.
        QVERIFY(QFileInfo(Stats::eventsPath()).size() > 0);
        QVERIFY(Stats::pendingWrite());
        QVERIFY(!Stats::lastWriteError().has_value()); // never even tried
        if (folderInPlace) {
            QVERIFY(QFileInfo(Stats::path()).isDir());
            return;
        }
        // Reading is allowed again just so that the test can compare the bytes.
        QVERIFY(QFile::setPermissions(Stats::path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile file(Stats::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray(R"({"features": {}})"));
    }

    // The 400 days include the day of writing, so 399 days back is the oldest kept: 28 April 2025
    // for 1 June 2026. An id whose only day is older disappears completely, and a day in the
    // future is kept.
    void dailyKeepsFourHundredDays()
    {
        Stats::_recordForTests(QStringLiteral("panel.open"), writeTime.addDays(-399));
        Stats::_recordForTests(QStringLiteral("panel.open"), writeTime.addDays(-400));
        Stats::_recordForTests(QStringLiteral("panel.join"), writeTime.addDays(-400));
        Stats::_recordForTests(QStringLiteral("panel.event"), writeTime.addDays(3));
        Stats::_flushForTests(writeTime);
        const QJsonObject daily = test::statsSummaryOnDisk().value(QStringLiteral("daily")).toObject();
        QCOMPARE(daily.value(QStringLiteral("panel.open")).toObject().keys(),
                 QStringList{QStringLiteral("2025-04-28")});
        QVERIFY(!daily.contains(QStringLiteral("panel.join")));
        QVERIFY(daily.contains(QStringLiteral("panel.event")));
        // The same rule applies to a query: 400 days reach back to day -399 and find the use, 399
        // days stop at -398 and miss it.
        QCOMPARE(Stats::uses(QStringLiteral("panel.open"), 400, writeTime), 1);
        QCOMPARE(Stats::uses(QStringLiteral("panel.open"), 399, writeTime), 0);
    }

    void reportReadsAsWritten()
    {
        for (int i = 0; i < 3; ++i)
            Stats::_recordForTests(QStringLiteral("panel.open"), writeTime);
        const QString report = Stats::report(writeTime.addSecs(60));
        QStringList expected{QStringLiteral("Feature usage (tessel-calendar-mac), most used first:"),
                             QStringLiteral("  panel.open                   3 uses   last today"), QString(),
                             QStringLiteral("Not used in 30+ days (37), candidates to remove:")};
        // The report lists unused ids by name, so the known ones are sorted the same way. Ids
        // never used at all count as unused for 30 days, which is why every id but panel.open is
        // expected.
        QStringList others = menubar::StatsConfig::knownInOrder();
        others.removeAll(QStringLiteral("panel.open"));
        others.sort();
        for (const QString &id : others)
            expected.append(QStringLiteral("  ") + id);
        QCOMPARE(report, expected.join(QLatin1Char('\n')));

        Stats::_recordForTests(QStringLiteral("alert.handledElsewhere"), writeTime.addDays(-2));
        const QStringList lines = Stats::report(writeTime).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(2), QStringLiteral("  alert.handledElsewhere       1 uses   last 2d ago"));
    }

    // Percentages are relative to the first step of the flow: 3 of 4 is 75. A step missing from
    // the file is still listed, with 0, and an unknown flow gives no steps.
    void funnelReportPercentages()
    {
        writeFile(Stats::path(), R"({"funnels": {"onboarding.shown": 4, "onboarding.turned-on": 3}})");
        const QList<Stats::FunnelStep> report = Stats::funnelReport(QStringLiteral("onboarding"));
        const QList<Stats::FunnelStep> expected{{QStringLiteral("shown"), 4, 100},
                                                {QStringLiteral("turned-on"), 3, 75},
                                                {QStringLiteral("tested"), 0, 0}};
        QCOMPARE(report, expected);
        QVERIFY(Stats::funnelReport(QStringLiteral("signup")).isEmpty());

        // The first summary is already loaded, so a second file is read only after another reset.
        Stats::_resetForTests(m_home->path() + QStringLiteral("/other"));
        writeFile(Stats::path(), R"({"funnels": {"onboarding.turned-on": 3}})");
        // The first step has no count here, so there is nothing to divide by. Each step reports 0,
        // even the one with 3.
        for (const Stats::FunnelStep &step : Stats::funnelReport(QStringLiteral("onboarding")))
            QCOMPARE(step.pct, 0);
    }

    // A window of 30 days includes today and reaches back to day -29, so the session at -40 is
    // outside. The two sessions of today make one active day, giving 2, while launches count all 4
    // whatever their age.
    void activityCountsTheWindowButAllLaunches()
    {
        Stats::_noteSessionForTests(writeTime.addDays(-40));
        Stats::_noteSessionForTests(writeTime.addDays(-29));
        Stats::_noteSessionForTests(writeTime);
        Stats::_noteSessionForTests(writeTime);
        const Stats::Activity activity = Stats::activity(30, writeTime);
        QCOMPARE(activity.launches, 4);
        QCOMPARE(activity.activeDays, 2);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

// No case here shows a widget, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestStatsSummary)
#include "tst_StatsSummary.moc"
