/*
 * Exercises the usage log against a real file in a throwaway home. Tests pass events to
 * Usage::record, mostly at times counted from `base`, then check the outcome from two sides:
 * through Usage's own queries and by parsing the JSON on disk with fileEvents. Some plant a file
 * with writeUsageFile first, to see how old, broken or unreadable content is treated. Usage is
 * reached through static calls whose state outlives a test, so init and cleanup give each test a
 * fresh home and a reset.
 */
#include "kits/diagnostics/Usage.h"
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
const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// A file that cannot be opened, broken JSON and a top level that is not an array all give an empty
// array, so an empty result does not say which of them happened.
QJsonArray fileEvents()
{
    QFile file(Usage::filePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// WriteOnly truncates, so the bytes become the whole file. A failed QVERIFY returns from this
// helper alone: the failure is recorded, but the calling test runs on.
void writeUsageFile(const QByteArray &bytes)
{
    QFile file(Usage::filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestUsage : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The home comes before the reset, so that Usage starts over with the new folder already
        // in place.
        m_home = std::make_unique<test::TempHome>();
        Usage::_resetForTests();
    }
    void cleanup()
    {
        // Recorded events reach the file through a queue. Draining it while the home still exists
        // keeps a late write out of the next test.
        Usage::waitForQueue();
        m_home.reset();
    }

    void featureTable()
    {
        QCOMPARE(Usage::allCases().size(), 60);
        QCOMPARE(Usage::text(Usage::Feature::appOpen), QStringLiteral("app.open"));
        QCOMPARE(Usage::text(Usage::Feature::optionalPass), QStringLiteral("optional.pass"));
        QCOMPARE(Usage::featureFromText(QStringLiteral("settings.appearance")), Usage::Feature::appearance);
        // Lookup is case-sensitive: the id in capitals finds no feature.
        QVERIFY(!Usage::featureFromText(QStringLiteral("Settings.Appearance")));
        int withSentence = 0;
        for (Usage::Feature feature : Usage::allCases())
            if (Usage::title(Usage::text(feature)) != Usage::text(feature)) ++withSentence;
        // title() hands back the raw value when there is no sentence for it, so 60 - 46 = 14
        // features show their bare id.
        QCOMPARE(withSentence, 46);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addRow("sentence") << "event.add"
                                  << "Added an event";
        QTest::addRow("device word") << "event.hide"
                                     << "Hid an event on this computer";
        // This id comes back unchanged, and so does the unknown text in the last row; the result
        // alone cannot tell the two apart.
        QTest::addRow("no sentence") << "event.edit"
                                     << "event.edit";
        QTest::addRow("not a raw value") << "whatever"
                                         << "whatever";
    }
    void titles()
    {
        QFETCH(QString, raw);
        QFETCH(QString, title);
        QCOMPARE(Usage::title(raw), title);
    }

    void fileHoldsSecondsSince2001()
    {
        Usage::record(Usage::Feature::eventOpen, base);
        Usage::waitForQueue();
        const QJsonArray events = fileEvents();
        QCOMPARE(events.size(), 1);
        const QJsonObject event = events.first().toObject();
        QCOMPARE(event.value(QStringLiteral("id")).toString(), QStringLiteral("event.open"));
        // 978307200 is the Unix time of 2001-01-01 00:00 UTC. `base` is 1772355600 in Unix time,
        // so the file must hold 794048400.
        QCOMPARE(event.value(QStringLiteral("at")).toDouble(), double(base.toSecsSinceEpoch() - 978307200));
        QVERIFY(
            Usage::filePath().startsWith(m_home->home() + QStringLiteral("/.local/share/tessel-calendar/")));
    }

    void keepsTheNewest5000()
    {
        // The file starts exactly at the limit, with times 0 to 4999, so a single further event is
        // enough to force one out.
        QJsonArray seed;
        for (int i = 0; i < 5000; ++i)
            seed.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("grid.day")},
                                    {QStringLiteral("at"), double(i)}});
        writeUsageFile(QJsonDocument(seed).toJson(QJsonDocument::Compact));
        Usage::record(Usage::Feature::add, base);
        Usage::waitForQueue();
        const QJsonArray events = fileEvents();
        QCOMPARE(events.size(), 5000);
        // 5001 events are cut to 5000 by dropping the one at 0; the event at 1 is now first and
        // the new one is last.
        QCOMPARE(events.first().toObject().value(QStringLiteral("at")).toDouble(), 1.0);
        QCOMPARE(events.last().toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("event.add"));
    }

    void countsSortByCountThenRawValue()
    {
        Usage::record(Usage::Feature::eventOpen, base);
        Usage::record(Usage::Feature::add, base.addSecs(1));
        Usage::record(Usage::Feature::today, base.addSecs(2));
        Usage::record(Usage::Feature::today, base.addSecs(3));
        Usage::record(QStringLiteral("not.a.feature"));
        // The higher count leads. The two ids with one use each are ordered by text, so event.add
        // precedes event.open although it was recorded later.
        const QList<QPair<QString, int>> expected{{QStringLiteral("agenda.today"), 2},
                                                  {QStringLiteral("event.add"), 1},
                                                  {QStringLiteral("event.open"), 1}};
        QCOMPARE(Usage::counts(base), expected);
        // The start time is inclusive: the event at exactly +2 s counts along with the one at +3
        // s, while a start at +4 s leaves nothing.
        QCOMPARE(Usage::counts(base.addSecs(2)),
                 (QList<QPair<QString, int>>{{QStringLiteral("agenda.today"), 2}}));
        QVERIFY(Usage::counts(base.addSecs(4)).isEmpty());
        // An id outside the feature table is kept among the recorded events, yet it is absent from
        // the counts above.
        QVERIFY(Usage::recorded().contains(QStringLiteral("not.a.feature")));
    }

    void unknownIdsInTheFileStayButAreNotCounted()
    {
        writeUsageFile(R"([{"id":"old.thing","at":800000000.5}])");
        Usage::record(Usage::Feature::add, base);
        // Counting from 1970 shuts out neither event by time, so the single row shows that
        // old.thing is skipped for its unknown id.
        QCOMPARE(Usage::counts(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)).size(), 1);
        QCOMPARE(fileEvents().first().toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("old.thing"));
    }

    void corruptFileMovesAsideAndANewOneStarts()
    {
        writeUsageFile("{not json");
        Usage::record(Usage::Feature::add, base);
        Usage::record(Usage::Feature::share, base);
        Usage::waitForQueue();
        const QStringList aside = QDir(QFileInfo(Usage::filePath()).absolutePath())
                                      .entryList({QStringLiteral("usage.json.unreadable-*")});
        // Two events follow the broken file but only one copy is set aside: the second finds the
        // new, valid file. Both events end up in that file and none is held back.
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileEvents().size(), 2);
        QCOMPARE(Usage::heldCount(), 0);
    }

    void unreadableFileIsKeptAndEventsWait_data()
    {
        QTest::addColumn<bool>("folderInPlace");
        QTest::addRow("a folder where the file should be") << true;
        QTest::addRow("a file without read permission") << false;
    }
    void unreadableFileIsKeptAndEventsWait()
    {
        QFETCH(bool, folderInPlace);
        if (folderInPlace) {
            QVERIFY(QDir().mkpath(Usage::filePath()));
        } else {
            // Permission bits do not stop root from reading, so this row could not produce an
            // unreadable file.
            if (::geteuid() == 0) QSKIP("root reads files without permission");
            writeUsageFile("[]");
            QVERIFY(QFile::setPermissions(Usage::filePath(), QFileDevice::Permissions()));
        }
        Usage::record(Usage::Feature::add, base);
        Usage::record(Usage::Feature::add, base);
        Usage::record(Usage::Feature::share, base);
        QCOMPARE(Usage::heldCount(), 3);
        // Held events count as well: two of the three are event.add, although none of them has
        // reached the file.
        QCOMPARE(Usage::counts(base).first(), qMakePair(QStringLiteral("event.add"), 2));
        if (folderInPlace) {
            QVERIFY(QFileInfo(Usage::filePath()).isDir());
            // rmdir removes only an empty folder, so its success also shows that nothing was
            // written inside.
            QVERIFY(QDir().rmdir(Usage::filePath()));
        } else {
            QVERIFY(
                QFile::setPermissions(Usage::filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QFile file(Usage::filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("[]"));
        }
        // Readable again: the held events join the file first.
        Usage::record(Usage::Feature::today, base.addSecs(5));
        QCOMPARE(Usage::heldCount(), 0);
        const QJsonArray events = fileEvents();
        // Three held events plus the one just recorded; the new one comes last.
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.last().toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("agenda.today"));
    }

    void clearRemovesTheFile()
    {
        Usage::record(Usage::Feature::add, base);
        Usage::clear();
        QVERIFY(Usage::counts(base).isEmpty());
        QVERIFY(!QFile::exists(Usage::filePath()));
        Usage::record(Usage::Feature::add, base);
        Usage::waitForQueue();
        // One event rather than two: what was recorded before clear() does not return with the
        // next write.
        QCOMPARE(fileEvents().size(), 1);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestUsage)
#include "tst_Usage.moc"
