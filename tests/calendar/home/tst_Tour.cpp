/*
 * Checks the walkthrough's state without a window: which card a command line opens, how next, back
 * and finish move the index, and how marks reach the notes file. The index runs from 0 to 14, and
 * an empty optional means the walkthrough is closed. Results are read from the Tour object, from
 * the done flag in Defaults and from the JSON file at Tour::notesPath(). Tests that use those
 * stores make a TempHome before the Tour, so a flag or file left by one row cannot decide the
 * next.
 */
#include "calendar/home/Tour.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/FileSave.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// A file that cannot be opened gives empty bytes, the same as an empty file, so a test that relies
// on earlier content has to check that it is not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Missing or malformed text ends up as an empty object, so a lookup in it yields an empty value
// and the comparison fails, rather than the helper itself.
QJsonObject notesObject()
{
    return QJsonDocument::fromJson(readAll(Tour::notesPath())).object();
}
} // namespace

class tst_Tour : public QObject
{
    Q_OBJECT
private slots:
    void launchRules_data();
    void launchRules();
    void movesBetweenCards_data();
    void movesBetweenCards();
    void startOnOpenWelcomeNotifiesNobody();
    void markKeepsOrDropsTheNote_data();
    void markKeepsOrDropsTheNote();
    void notesFileReads();
    void notesFileWithoutVerdicts();
    void secondRunKeepsTheEarlierFileAside();
    void writeCutShortKeepsThePreviousFile();
    void cardsAsTheReviewerSeesThem();
};

void tst_Tour::launchRules_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("done");
    QTest::addColumn<std::optional<int>>("opens");
    // An empty optional stands for "no card open" in the expected column.
    const std::optional<int> closed;
    QTest::addRow("no switches, first launch") << QStringList{"app"} << false << std::optional<int>(0);
    QTest::addRow("no switches, finished before") << QStringList{"app"} << true << closed;
    // Numbers past the end are held to the last card: 20 becomes 14, since there are 15 cards
    // counted from 0.
    QTest::addRow("-tourStep 20 is the last card")
        << QStringList{"app", "-tourStep", "20"} << false << std::optional<int>(14);
    QTest::addRow("-tourStep 3 while done")
        << QStringList{"app", "-tourStep", "3"} << true << std::optional<int>(3);
    QTest::addRow("-tourStep +7") << QStringList{"app", "-tourStep", "+7"} << true << std::optional<int>(7);
    QTest::addRow("-tourStep beats -noTour")
        << QStringList{"app", "-noTour", "-tourStep", "2"} << false << std::optional<int>(2);
    // Held at the other end: -2 becomes 0. A readable step opens its card even when the
    // walkthrough was finished before.
    QTest::addRow("-tourStep -2 opens the first card")
        << QStringList{"app", "-tourStep", "-2"} << true << std::optional<int>(0);
    // Too big for an int, yet treated as a large number and held to 14, not as text that does not
    // read.
    QTest::addRow("-tourStep with a huge number")
        << QStringList{"app", "-tourStep", "99999999999999999999"} << true << std::optional<int>(14);
    // With nothing after it, -tourStep has no value and drops out, so -tour decides and opens the
    // first card.
    QTest::addRow("-tourStep last, -tour earlier")
        << QStringList{"app", "-tour", "-tourStep"} << true << std::optional<int>(0);
    QTest::addRow("-tourStep before a word, -tour later")
        << QStringList{"app", "-tourStep", "three", "-tour"} << true << std::optional<int>(0);
    QTest::addRow("-tourStep before an empty argument, done")
        << QStringList{"app", "-tourStep", "", "-noTour"} << true << closed;
    // The first -tourStep has the value "x", which does not read, and the later 5 is not tried.
    // With the done flag set, nothing else opens a card.
    QTest::addRow("only the first -tourStep counts")
        << QStringList{"app", "-tourStep", "x", "-tourStep", "5"} << true << closed;
    QTest::addRow("-tourStep 1.5 does not read") << QStringList{"app", "-tourStep", "1.5"} << true << closed;
    // Together with the row where -tourStep beats -noTour, this fixes the ranking: a readable
    // -tourStep, then -tour, then -noTour.
    QTest::addRow("-tour with -noTour")
        << QStringList{"app", "-tour", "-noTour"} << true << std::optional<int>(0);
    QTest::addRow("-noTour") << QStringList{"app", "-noTour"} << false << closed;
    // The done flag is not set here, so a plain launch would open card 0; --shot and
    // -fixtureCalendar hold that back, while an explicit -tour still wins in the last row.
    QTest::addRow("--shot alone") << QStringList{"app", "--shot"} << false << closed;
    QTest::addRow("-fixtureCalendar alone") << QStringList{"app", "-fixtureCalendar"} << false << closed;
    QTest::addRow("-fixtureCalendar with -tour")
        << QStringList{"app", "-fixtureCalendar", "-tour"} << false << std::optional<int>(0);
}

void tst_Tour::launchRules()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, done);
    QFETCH(std::optional<int>, opens);
    test::TempHome home;
    // Set before the Tour exists, and left absent for the other rows, because a first launch has
    // no stored flag rather than a false one.
    if (done) Defaults::standard().setValue(Tour::doneKey, true);
    Tour tour;
    tour.startIfNew(arguments);
    QCOMPARE(tour.index(), opens);
}

void tst_Tour::movesBetweenCards_data()
{
    QTest::addColumn<std::optional<int>>("from");
    QTest::addColumn<QString>("move");
    QTest::addColumn<std::optional<int>>("to");
    QTest::addColumn<bool>("finished");
    const std::optional<int> closed;
    QTest::addRow("next from the first") << std::optional<int>(0) << "next" << std::optional<int>(1) << false;
    // Leaving the last card forwards has the same outcome as finish: the index empties and the
    // done flag is set.
    QTest::addRow("next on the last closes and finishes")
        << std::optional<int>(14) << "next" << closed << true;
    QTest::addRow("next while closed") << closed << "next" << closed << false;
    QTest::addRow("back from the third") << std::optional<int>(2) << "back" << std::optional<int>(1) << false;
    QTest::addRow("back on the first") << std::optional<int>(0) << "back" << std::optional<int>(0) << false;
    QTest::addRow("back while closed") << closed << "back" << closed << false;
    QTest::addRow("finish from the middle") << std::optional<int>(6) << "finish" << closed << true;
}

void tst_Tour::movesBetweenCards()
{
    QFETCH(std::optional<int>, from);
    QFETCH(QString, move);
    QFETCH(std::optional<int>, to);
    QFETCH(bool, finished);
    test::TempHome home;
    Tour tour;
    // Placed before the spy is attached, so that reaching the starting card is not counted as a
    // change.
    tour.setIndex(from);
    QSignalSpy changes(&tour, &Tour::indexChanged);
    if (move == "next") tour.next();
    if (move == "back") tour.back();
    if (move == "finish") tour.finish();
    QCOMPARE(tour.index(), to);
    // One signal for a real move, none when the index stays: back on card 0 gives 0 again and must
    // be silent.
    QCOMPARE(changes.count(), from == to ? 0 : 1);
    QCOMPARE(Defaults::standard().boolOr(Tour::doneKey, false), finished);
    // Finishing writes the file; moving between cards does not.
    QCOMPARE(QFileInfo::exists(Tour::notesPath()), finished);
}

void tst_Tour::startOnOpenWelcomeNotifiesNobody()
{
    test::TempHome home;
    // With the flag set, startIfNew on a plain command line would stay closed; start opens the
    // first card all the same.
    Defaults::standard().setValue(Tour::doneKey, true);
    Tour tour;
    QSignalSpy changes(&tour, &Tour::indexChanged);
    tour.start();
    QCOMPARE(tour.index(), std::optional<int>(0));
    QCOMPARE(changes.count(), 1);
    // The index is already 0, so neither a second start nor setIndex(0) may send another signal.
    tour.start();
    QCOMPARE(changes.count(), 1);
    tour.setIndex(0);
    QCOMPARE(changes.count(), 1);
}

void tst_Tour::markKeepsOrDropsTheNote_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("stored");
    QTest::addRow("looks right with no note drops it") << "looks-right"
                                                       << ""
                                                       << "";
    QTest::addRow("needs a change with no note keeps it") << "needs-change"
                                                          << ""
                                                          << "Make it bigger";
    QTest::addRow("a new note replaces it") << "needs-change"
                                            << "Smaller"
                                            << "Smaller";
    QTest::addRow("looks right with a note keeps that note") << "looks-right"
                                                             << "Fine now"
                                                             << "Fine now";
}

void tst_Tour::markKeepsOrDropsTheNote()
{
    QFETCH(QString, verdict);
    QFETCH(QString, note);
    QFETCH(QString, stored);
    test::TempHome home;
    Tour tour;
    // Each row begins from a stored verdict and note, so the second mark shows what is kept,
    // replaced or dropped.
    tour.mark("grid", "needs-change", "Make it bigger");
    tour.mark("grid", verdict, note);
    QCOMPARE(tour.verdicts().value("grid"), verdict);
    QCOMPARE(tour.notes().value("grid"), stored);
    // A dropped note must leave the map completely; value() alone could not tell a missing key
    // from an empty note.
    QCOMPARE(tour.notes().contains("grid"), !stored.isEmpty());
    // The file follows at once.
    const QJsonObject mark = notesObject().value("marks").toArray().at(0).toObject();
    // The step is the only one marked, so it is the first entry of the array.
    QCOMPARE(mark.value("verdict").toString(), verdict);
    QCOMPARE(mark.value("note").toString(), stored);
}

void tst_Tour::notesFileReads()
{
    test::TempHome home;
    // Berlin is one hour ahead of UTC in early March, so 10:05 there must appear as 09:05:00Z: the
    // file's time is in UTC whatever the clock's zone.
    Clock::Override clock(
        [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 5), QTimeZone("Europe/Berlin")); });
    Tour tour;
    // Marked out of order: the file lists them in card order.
    tour.mark("brief", "needs-change", "Shorter, please");
    tour.mark("today", "looks-right", "");
    const QByteArray text = readAll(Tour::notesPath());
    // Compared byte for byte, so the four-space indent, the alphabetical keys, the empty note and
    // the closing line break are all part of the file's format.
    const QByteArray expected = R"({
    "at": "2026-03-04T09:05:00Z",
    "marks": [
        {
            "note": "",
            "step": "today",
            "title": "Today, and Ctrl+T, bring you back to now",
            "verdict": "looks-right"
        },
        {
            "note": "Shorter, please",
            "step": "brief",
            "title": "A short brief on your day, every morning",
            "verdict": "needs-change"
        }
    ],
    "version": "0.9.12"
}
)";
    QCOMPARE(text, expected);
    QVERIFY(QFileInfo(Tour::notesPath()).absolutePath().endsWith("/tessel-calendar"));
}

void tst_Tour::notesFileWithoutVerdicts()
{
    test::TempHome home;
    Tour tour;
    // Going on from the last card finishes the walkthrough, which writes the file though no step
    // was marked.
    tour.setIndex(14);
    tour.next();
    const QJsonObject top = notesObject();
    // toArray() on a missing value is empty too, so this line is what proves the key is really
    // there.
    QVERIFY(top.value("marks").isArray());
    QVERIFY(top.value("marks").toArray().isEmpty());
    QCOMPARE(top.value("version").toString(), QStringLiteral("0.9.12"));
    QVERIFY(readAll(Tour::notesPath()).contains("\"marks\": [\n    ]"));
}

void tst_Tour::secondRunKeepsTheEarlierFileAside()
{
    test::TempHome home;
    {
        // The first Tour is gone before the second is made, as when the program is closed and
        // started again.
        Tour first;
        first.mark("nav", "needs-change", "Step by days too");
        first.mark("zone", "looks-right", "");
    }
    // Text and time are read before the second run writes, because the copy set aside is named
    // after the earlier file's modification time in whole seconds.
    const QByteArray earlierText = readAll(Tour::notesPath());
    const qint64 secs = QFileInfo(Tour::notesPath()).lastModified().toSecsSinceEpoch();
    Tour second;
    QVERIFY(second.verdicts().isEmpty());
    QVERIFY(second.notes().isEmpty());
    // Two marks mean two writes. The second must not set this run's own first write aside, so one
    // copy remains at the end and it holds the earlier run's text.
    second.mark("views", "looks-right", "");
    second.mark("sets", "looks-right", "");
    const QJsonArray marks = notesObject().value("marks").toArray();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(marks.at(0).toObject().value("step").toString(), QStringLiteral("views"));
    QCOMPARE(marks.at(1).toObject().value("step").toString(), QStringLiteral("sets"));
    // The earlier run's file is whole beside it, under its own time; only one copy is kept aside.
    const QString aside = Tour::notesPath() + ".earlier-" + QString::number(secs);
    QCOMPARE(readAll(aside), earlierText);
    const QStringList kept = QDir(QFileInfo(Tour::notesPath()).absolutePath())
                                 .entryList(QStringList{"tour-notes-0.9.12.json.earlier-*"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
}

void tst_Tour::writeCutShortKeepsThePreviousFile()
{
    test::TempHome home;
    Tour tour;
    tour.mark("search", "needs-change", "Keep the field wider");
    const QByteArray before = readAll(Tour::notesPath());
    QVERIFY(!before.isEmpty());
    // A child process writes a long note and is killed after the bytes are out but before the file
    // takes their place.
    const pid_t child = fork();
    if (child == 0) {
        // The hook is set in the child's own copy of the process, so the parent's saves are
        // untouched. SIGKILL cannot be caught and runs no destructors, which makes the stop as
        // abrupt as a crash.
        FileSave::beforeRenameForTests() = [](const QString &) { raise(SIGKILL); };
        tour.mark("search", "needs-change", QString(200000, QLatin1Char('x')));
        // Reached only if the hook did not fire; the child then ends normally and the WIFSIGNALED
        // check fails. _exit also skips clean-up that would act on the folder the parent still
        // uses.
        _exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    // Waiting comes before the file is read again, so the child's write is certainly over by then.
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
    // The 200000 letters must have left no trace: the old bytes are all there, and they still
    // parse as JSON.
    QCOMPARE(readAll(Tour::notesPath()), before);
    QVERIFY(!QJsonDocument::fromJson(before).isNull());
}

void tst_Tour::cardsAsTheReviewerSeesThem()
{
    // The port's key words and the device word: no card speaks of another platform's keys.
    const QList<TourStep> &steps = Tour::steps();
    // Fifteen steps agree with the last index of 14 that the other tests use; a new step would
    // shift those rows.
    QCOMPARE(steps.size(), 15);
    for (const TourStep &step : steps) {
        for (const QString &text : {step.title, step.youSaid, step.changed, step.tryIt}) {
            QVERIFY2(!text.contains("Command"), qPrintable(text));
            QVERIFY2(!text.contains("Mac"), qPrintable(text));
            QVERIFY2(!text.isEmpty(), qPrintable(step.id));
        }
    }
    QCOMPARE(steps.at(3).tryIt,
             QStringLiteral("Look at today's date above its column, then switch to Month (Ctrl+3)."));
    QCOMPARE(steps.at(14).changed,
             QStringLiteral(
                 "Your marks and notes are saved on this computer, and the next build starts from them."));
}

QTEST_GUILESS_MAIN(tst_Tour)
#include "tst_Tour.moc"
