/*
 * Checks the record of calendar copies that were folded into another occurrence. Identical copies
 * are noted in memory against one occurrence, while a Show once fold is written to the user
 * defaults against the kept event and so appears in all of its occurrences. Reading merges both,
 * identical copies first. The tests cover repeats, replacing and undoing a fold, the release of
 * notes whose occurrence is no longer held, stored values of a wrong shape, and notes made on one
 * thread while another reads.
 */
#include "DuplicateFixtures.h"
#include "calendar/understanding/FoldedCopies.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;

namespace {
// Keeps the order of the list, so comparing ids also checks the order of the copies.
QStringList idsOf(const QList<CardCopy> &copies)
{
    QStringList out;
    for (const CardCopy &c : copies)
        out << c.id;
    return out;
}

// Reads the stored dictionary directly, not through FoldedCopies, so tests can see what was
// written. An absent record reads as an empty map.
QVariantMap foldedRecord()
{
    return Defaults::standard()
        .dictionaryValue(QLatin1String(FoldedCopies::storeKey))
        .value_or(QVariantMap());
}

// A guest's copy of the meeting on another calendar, waiting for an answer.
Occurrence pendingCopy(const QString &eventID, const QString &calendar)
{
    Occurrence o = dupe(eventID, QStringLiteral("Budget review"), at(9), at(10), calendar);
    // These three fields end up in the copy's detail text: "invitation, 3 guests, awaiting your
    // answer, Room 4".
    o.pending = true;
    o.guests = 3;
    o.location = QStringLiteral("Room 4");
    return o;
}
} // namespace

// The record of folded copies: identical copies in memory, Show once folds in the user defaults, and
// what the event detail reads of both.
class tst_FoldedCopies : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row. The reset is needed besides the new home because
    // identical copies live in the process and would carry over from the test before.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        FoldedCopies::resetIdentical();
    }
    // Releasing the home here means the old one is gone before init builds the next. Assigning
    // over it in init would construct the new one first.
    void cleanup() { m_home.reset(); }

    void nothingFolded();
    void identicalCopies();
    void identicalCopiesBelongToTheirOccurrence();
    void identicalCopiesGoWithTheListsHoldingTheirOccurrence();
    void shownOnceCopy();
    void aLaterFoldReplacesTheEarlier();
    void undoingTheFirstFoldKeepsTheSecond();
    void startText_data();
    void startText();
    void recordEntries_data();
    void recordEntries();
    void recordOfAnotherShape_data();
    void recordOfAnotherShape();
    void resetIdenticalKeepsTheStoredFolds();
    void notedFromAWorkerWhileTheMainThreadReads();

private:
    std::unique_ptr<test::TempHome> m_home;
};

void tst_FoldedCopies::nothingFolded()
{
    // An unknown occurrence and an unknown id both give an empty list, not an error.
    QVERIFY(FoldedCopies::copies(test::invitation()).isEmpty());
    QVERIFY(FoldedCopies::copies(QStringLiteral("evt|none")).isEmpty());
}

void tst_FoldedCopies::identicalCopies()
{
    const Occurrence kept = test::invitation();
    const Occurrence home = pendingCopy(QStringLiteral("home-copy"), QStringLiteral("home"));
    const Occurrence travel = dupe(QStringLiteral("travel-copy"), QStringLiteral("Budget review"), at(9),
                                   at(10), QStringLiteral("travel"));
    FoldedCopies::noteIdentical(kept, home);
    FoldedCopies::noteIdentical(kept, travel);
    // A second fetch folds the same copy again.
    FoldedCopies::noteIdentical(kept, home);
    const QList<CardCopy> copies = FoldedCopies::copies(kept);
    // Copies come in the order they were first noted, and the repeat adds nothing. The travel copy
    // has no invitation details to tell, so its detail falls back to the title. Each identical
    // copy also carries its full occurrence as the last member.
    QCOMPARE(copies,
             (QList<CardCopy>{
                 CardCopy{home.id, QStringLiteral("home"),
                          QStringLiteral("invitation, 3 guests, awaiting your answer, Room 4"), home},
                 CardCopy{travel.id, QStringLiteral("travel"), QStringLiteral("Budget review"), travel}}));
    QCOMPARE(FoldedCopies::copies(kept.id), copies);
}

void tst_FoldedCopies::identicalCopiesBelongToTheirOccurrence()
{
    // Two occurrences of one repeating event: each lists only the copies folded into it.
    const Occurrence thisWeek = test::invitation();
    const Occurrence nextWeek = test::invitation(7);
    // Both copies share the event id "c" and differ in their times, so the check below also relies
    // on the start being part of an occurrence's id.
    const Occurrence copyThisWeek =
        dupe(QStringLiteral("c"), QStringLiteral("x"), at(14), at(18), QStringLiteral("home"));
    const Occurrence copyNextWeek = dupe(QStringLiteral("c"), QStringLiteral("x"), at(14, 0, 0, 7),
                                         at(18, 0, 0, 7), QStringLiteral("home"));
    FoldedCopies::noteIdentical(thisWeek, copyThisWeek);
    FoldedCopies::noteIdentical(nextWeek, copyNextWeek);
    QCOMPARE(idsOf(FoldedCopies::copies(thisWeek)), QStringList{copyThisWeek.id});
    QCOMPARE(idsOf(FoldedCopies::copies(nextWeek)), QStringList{copyNextWeek.id});
}

void tst_FoldedCopies::identicalCopiesGoWithTheListsHoldingTheirOccurrence()
{
    // What the store's lists fold is noted for as long as a list holds the kept occurrence: pages
    // read and left leave no notes behind, while the occurrences still shown keep theirs.
    const auto note = [](int i) {
        auto kept = std::make_shared<const Occurrence>(
            dupe(QStringLiteral("k%1").arg(i), QStringLiteral("Standup"), at(9, 0, 0, i), at(10, 0, 0, i)));
        // The absorbed copy is a temporary that is gone after this call, so the record has to
        // store its own copy of it.
        FoldedCopies::noteIdentical(kept, dupe(QStringLiteral("c%1").arg(i), QStringLiteral("Standup"),
                                               at(9, 0, 0, i), at(10, 0, 0, i), QStringLiteral("home")));
        return kept;
    };
    const std::shared_ptr<const Occurrence> shown = note(0);
    std::shared_ptr<const Occurrence> left = note(1);
    // Saved now because the pointer is emptied below, and the lookup afterwards needs the id.
    const QString leftID = left->id;
    // A note made without a list stays until the record is reset.
    const Occurrence alone = test::invitation();
    FoldedCopies::noteIdentical(alone, pendingCopy(QStringLiteral("home-copy"), QStringLiteral("home")));
    // An occurrence's id is made of the calendar, the event id and the start in whole seconds, as
    // in evt|home/c1@ followed by the number.
    QCOMPARE(idsOf(FoldedCopies::copies(*left)),
             QStringList{QStringLiteral("evt|home/c1@%1").arg(wholeT(at(9, 0, 0, 1)))});
    // The occurrence is still held at this point, so the sweep must leave its note in place.
    FoldedCopies::forgetUnheld();
    QCOMPARE(FoldedCopies::copies(leftID).size(), 1);
    left.reset();
    // With the last owner gone, this sweep drops the note. The two checks after it show that a
    // held occurrence and one noted by plain reference both keep theirs.
    FoldedCopies::forgetUnheld();
    QVERIFY(FoldedCopies::copies(leftID).isEmpty());
    QCOMPARE(FoldedCopies::copies(*shown).size(), 1);
    QCOMPARE(FoldedCopies::copies(alone).size(), 1);
}

void tst_FoldedCopies::shownOnceCopy()
{
    const Occurrence keep = test::invitation();
    const Occurrence drop = pendingCopy(QStringLiteral("hold"), QStringLiteral("home"));
    const Occurrence identical = dupe(QStringLiteral("same"), QStringLiteral("Atlas Review Meeting"), at(14),
                                      at(18), QStringLiteral("travel"));
    FoldedCopies::noteIdentical(keep, identical);
    FoldedCopies::noteShownOnce(keep, drop);
    // A Show once copy is known by its event id, "hold", and has no occurrence attached, since the
    // stored entry holds just a few texts.
    const CardCopy folded{QStringLiteral("hold"), QStringLiteral("home"),
                          QStringLiteral("invitation, 3 guests, awaiting your answer, Room 4"), std::nullopt};
    // Identical copies first, then the Show once copy, in every occurrence of the kept event.
    QCOMPARE(FoldedCopies::copies(keep),
             (QList<CardCopy>{FoldedCopies::copies(keep.id).constFirst(), folded}));
    // A week later the same event lists the Show once copy but not the identical one, which
    // belongs to the first occurrence alone.
    QCOMPARE(FoldedCopies::copies(test::invitation(7)), QList<CardCopy>{folded});
    // The dropped event's own occurrences list nothing.
    QVERIFY(FoldedCopies::copies(drop).isEmpty());

    // Undoing the fold removes the event's entry altogether, leaving an empty record and not an
    // empty entry. The identical copy is untouched.
    FoldedCopies::forgetShownOnce(keep, drop);
    QCOMPARE(idsOf(FoldedCopies::copies(keep)), QStringList{identical.id});
    QCOMPARE(foldedRecord(), QVariantMap());
}

void tst_FoldedCopies::aLaterFoldReplacesTheEarlier()
{
    const Occurrence keep = test::invitation();
    FoldedCopies::noteShownOnce(keep, test::hold(0, QStringLiteral("home")));
    FoldedCopies::noteShownOnce(keep, pendingCopy(QStringLiteral("hold2"), QStringLiteral("travel")));
    const QList<CardCopy> copies = FoldedCopies::copies(keep);
    // The record has one entry for each kept event, under its event id, here "inv". The second
    // fold therefore overwrites the first.
    QCOMPARE(idsOf(copies), QStringList{"hold2"});
    QCOMPARE(copies[0].calendar, QStringLiteral("travel"));
    QCOMPARE(foldedRecord().keys(), QStringList{"inv"});
}

void tst_FoldedCopies::undoingTheFirstFoldKeepsTheSecond()
{
    const Occurrence keep = test::invitation();
    const Occurrence first = test::hold(0, QStringLiteral("home"));
    const Occurrence second = pendingCopy(QStringLiteral("hold2"), QStringLiteral("travel"));
    FoldedCopies::noteShownOnce(keep, first);
    FoldedCopies::noteShownOnce(keep, second);
    // The entry now names hold2, so undoing the first fold must change nothing. Removing by the
    // kept event alone would erase the newer fold.
    FoldedCopies::forgetShownOnce(keep, first);
    QCOMPARE(idsOf(FoldedCopies::copies(keep)), QStringList{"hold2"});
    FoldedCopies::forgetShownOnce(keep, second);
    QVERIFY(FoldedCopies::copies(keep).isEmpty());
}

// The start is stored as whole seconds counted from the beginning of 2001, written as text, with
// the fraction cut off.
void tst_FoldedCopies::startText_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QString>("text");
    QTest::addRow("whole seconds") << 816530400.0 << QStringLiteral("816530400");
    QTest::addRow("the fraction dropped") << 816530400.75 << QStringLiteral("816530400");
    // Cutting toward zero gives -86400, where rounding down would give -86401. Dates before 2001
    // are the case in which the two differ.
    QTest::addRow("before 2001, toward zero") << -86400.7 << QStringLiteral("-86400");
    QTest::addRow("the first second of 2001") << 0.4 << QStringLiteral("0");
}

void tst_FoldedCopies::startText()
{
    QFETCH(double, t);
    QFETCH(QString, text);
    Occurrence drop = test::hold();
    // The fraction reaches the code under test because QDateTime keeps milliseconds, so .75 is
    // still there to be dropped.
    drop.start = dateFromT(t);
    drop.end = dateFromT(t + 3600);
    FoldedCopies::noteShownOnce(test::invitation(), drop);
    const QVariantMap entry = foldedRecord().value(QStringLiteral("inv")).toMap();
    // The whole entry is compared, so an extra or missing key fails too. All values are texts, the
    // start included, because a number in an entry makes the record unreadable.
    QCOMPARE(entry, (QVariantMap{{"id", QStringLiteral("hold")},
                                 {"calendar", QStringLiteral("Work")},
                                 {"detail", QStringLiteral("Atlas Review Forum: November 2026 Meeting")},
                                 {"start", text}}));
}

void tst_FoldedCopies::recordEntries_data()
{
    QTest::addColumn<QVariantMap>("entry");
    QTest::addColumn<QList<CardCopy>>("copies");
    QTest::addRow("a whole entry") << QVariantMap{{"id", "h"},
                                                  {"calendar", "Home"},
                                                  {"detail", "invitation"},
                                                  {"start", "1"}}
                                   << QList<CardCopy>{{QStringLiteral("h"), QStringLiteral("Home"),
                                                       QStringLiteral("invitation"), std::nullopt}};
    // This entry also lacks a start and is still listed, so the id and the calendar are the two
    // parts a copy cannot do without.
    QTest::addRow("without a detail: an empty one")
        << QVariantMap{{"id", "h"}, {"calendar", "Home"}}
        << QList<CardCopy>{{QStringLiteral("h"), QStringLiteral("Home"), QString(), std::nullopt}};
    QTest::addRow("without a calendar: nothing")
        << QVariantMap{{"id", "h"}, {"detail", "invitation"}} << QList<CardCopy>{};
    QTest::addRow("without an id: nothing") << QVariantMap{{"calendar", "Home"}} << QList<CardCopy>{};
}

void tst_FoldedCopies::recordEntries()
{
    QFETCH(QVariantMap, entry);
    QFETCH(QList<CardCopy>, copies);
    // Written straight to the defaults to test reading alone, including entries that noteShownOnce
    // would not produce.
    Defaults::standard().setValue(QLatin1String(FoldedCopies::storeKey), QVariantMap{{"inv", entry}});
    QCOMPARE(FoldedCopies::copies(test::invitation()), copies);
}

// The shape is checked as a whole: a dictionary of dictionaries of texts. Anything else reads as
// no record at all.
void tst_FoldedCopies::recordOfAnotherShape_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addRow("a text") << QVariant(QStringLiteral("inv"));
    QTest::addRow("a list") << QVariant(QVariantList{QStringLiteral("inv")});
    QTest::addRow("a dictionary of texts") << QVariant(QVariantMap{{"inv", QStringLiteral("hold")}});
    // The id and calendar are fine here; the number given as start is enough to spoil the entry.
    QTest::addRow("an entry holding a number")
        << QVariant(QVariantMap{{"inv", QVariantMap{{"id", "hold"}, {"calendar", "Home"}, {"start", 5}}}});
    // The entry for "inv" would be readable by itself, but the bad one beside it makes the whole
    // record count as empty.
    QTest::addRow("one good entry beside a bad one")
        << QVariant(QVariantMap{{"inv", QVariantMap{{"id", "hold"}, {"calendar", "Home"}}}, {"x", 1}});
}

void tst_FoldedCopies::recordOfAnotherShape()
{
    QFETCH(QVariant, stored);
    Defaults::standard().setValue(QLatin1String(FoldedCopies::storeKey), stored);
    QVERIFY(FoldedCopies::copies(test::invitation()).isEmpty());
    // The next fold replaces it with a record of the right shape.
    const Occurrence other = dupe(QStringLiteral("other"), QStringLiteral("Lunch"), at(12), at(13));
    FoldedCopies::noteShownOnce(other, test::hold());
    // Just the new key remains. Nothing of the old value is carried over, not even the good entry
    // of the last row.
    QCOMPARE(foldedRecord().keys(), QStringList{"other"});
    QCOMPARE(idsOf(FoldedCopies::copies(other)), QStringList{"hold"});
}

void tst_FoldedCopies::resetIdenticalKeepsTheStoredFolds()
{
    const Occurrence keep = test::invitation();
    FoldedCopies::noteIdentical(
        keep, dupe(QStringLiteral("c"), QStringLiteral("x"), at(14), at(18), QStringLiteral("home")));
    FoldedCopies::noteShownOnce(keep, test::hold());
    // Clears the notes in memory and leaves the defaults alone, so the stored fold is the one copy
    // still listed.
    FoldedCopies::resetIdentical();
    QCOMPARE(idsOf(FoldedCopies::copies(keep)), QStringList{"hold"});
}

void tst_FoldedCopies::notedFromAWorkerWhileTheMainThreadReads()
{
    // Four occurrences with 400 copies each, every copy noted twice, make 3200 calls of which 1600
    // may leave a mark.
    constexpr int kept = 4;
    constexpr int perKept = 400;
    QList<Occurrence> keptOccurrences;
    // Filled before the worker starts, with a different start for each, so every occurrence has
    // its own list under its own id.
    for (int k = 0; k < kept; ++k)
        keptOccurrences << dupe(QStringLiteral("k%1").arg(k), QStringLiteral("Standup"), at(9, k), at(10, k));
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        for (int i = 0; i < perKept; ++i) {
            for (int k = 0; k < kept; ++k) {
                const Occurrence absorbed =
                    dupe(QStringLiteral("a%1-%2").arg(k).arg(i), QStringLiteral("Standup"), at(9, k),
                         at(10, k), QStringLiteral("home"));
                FoldedCopies::noteIdentical(keptOccurrences[k], absorbed);
                // Every copy twice, as two fetches would.
                FoldedCopies::noteIdentical(keptOccurrences[k], absorbed);
            }
        }
        // Set after the last note, so the reading loop on the main thread runs for as long as
        // notes may still arrive.
        done = true;
    }));
    worker->start();
    // Reads on the main thread see each list grow in order, never a torn or repeated one.
    QList<qsizetype> seen(kept, 0);
    while (!done) {
        for (int k = 0; k < kept; ++k) {
            const QList<CardCopy> copies = FoldedCopies::copies(keptOccurrences[k]);
            // A list may grow between two reads but must never shrink.
            QVERIFY(copies.size() >= seen[k]);
            seen[k] = copies.size();
            // Copies are numbered from 0 in the order they are noted, so a list of 5 must end with
            // number 4. A repeated, lost or misplaced copy would break that match.
            if (!copies.isEmpty())
                QCOMPARE(
                    copies.constLast().id,
                    QStringLiteral("evt|home/a%1-%2@%3").arg(k).arg(copies.size() - 1).arg(wholeT(at(9, k))));
        }
    }
    // Bounded at 30 seconds, so a worker that hangs fails the test instead of blocking it for
    // good.
    QVERIFY(worker->wait(30000));
    // The full count is checked after the worker has ended: 400 for each occurrence and not 800,
    // because the second note of each copy is ignored.
    for (int k = 0; k < kept; ++k)
        QCOMPARE(FoldedCopies::copies(keptOccurrences[k]).size(), perKept);
}

// No GUI application is needed here, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_FoldedCopies)
#include "tst_FoldedCopies.moc"
