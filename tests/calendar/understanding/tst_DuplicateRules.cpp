/*
 * Checks the rules that decide which calendar entries are copies of one event, without a window or
 * a card. Fixture occurrences go into the static functions of Duplicates, and the results are
 * turned into strings so that a failing comparison shows titles or ids. The table-driven slots
 * take their rows from the matching _data slot, where many rows sit just on one side of a limit.
 * Times come from at(hour, minute, second, day offset), and several rows share the same invitation
 * and hold, so changing one of those occurrences reaches all the rows that use it.
 */
#include "DuplicateFixtures.h"
#include "calendar/understanding/Duplicates.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;

namespace {
// "first + second: sure" for each candidate, in order.
QStringList described(const QList<Duplicates::Candidate> &candidates)
{
    // One string per candidate pins three things at once: the order of the candidates, which copy
    // is first within the pair, and whether the rules are sure.
    QStringList out;
    for (const Duplicates::Candidate &c : candidates)
        out << c.first.title + QStringLiteral(" + ") + c.second.title +
                   (c.sure ? QStringLiteral(": sure") : QStringLiteral(": unsure"));
    return out;
}

QString pairText(const Occurrence &a, const Occurrence &b, bool sure)
{
    return a.title + QStringLiteral(" + ") + b.title +
           (sure ? QStringLiteral(": sure") : QStringLiteral(": unsure"));
}

// The flag is set apart from the times because a timed entry can have the very same span, and the
// rules treat the two differently.
Occurrence allDay(const QString &eventID, const QString &title, int days = 0)
{
    Occurrence o = dupe(eventID, title, QDateTime(test::dupeDay.addDays(days), QTime(0, 0), test::berlin),
                        QDateTime(test::dupeDay.addDays(days), QTime(23, 59, 59), test::berlin));
    o.isAllDay = true;
    return o;
}

Occurrence placed(Occurrence o, const QString &location)
{
    o.location = location;
    return o;
}
} // namespace

// The pairing rules: squashing, title words, the pair key, the candidates of a list and the copy kept.
class tst_DuplicateRules : public QObject
{
    Q_OBJECT
private slots:
    void squash_data();
    void squash();
    void words_data();
    void words();
    void keyIgnoresOrder();
    void candidates_data();
    void candidates();
    void candidatesAreSortedByFirstStart();
    void repeatsGiveOneCandidateFromTheEarliestDay();
    void daysFollowTheGivenZone();
    void richer_data();
    void richer();
};

// Squashing lower-cases a title and keeps its letters, marks and numbers, so titles that differ
// only in spacing, punctuation or emoji come out equal.
void tst_DuplicateRules::squash_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("squashed");
    QTest::addRow("the hold's title") << QStringLiteral("Atlas Review Forum: November 2026 Meeting")
                                      << QStringLiteral("atlasreviewforumnovember2026meeting");
    QTest::addRow("punctuation and emoji only") << QStringLiteral("!! 🎉🚀 --") << QString();
    QTest::addRow("letters of other scripts")
        << QStringLiteral("Café Ñandú, 東京") << QStringLiteral("caféñandú東京");
    QTest::addRow("a combining accent stays with its letter")
        << QStringLiteral("Cafe\u0301 (x)") << QStringLiteral("cafe\u0301x");
    // The thumb and its skin tone are two code points, each a surrogate pair in a QString. Both
    // have to go, or a stray modifier would be left between the letters.
    QTest::addRow("an emoji with a skin tone goes whole")
        << QStringLiteral("a👍🏽b") << QStringLiteral("ab");
    // ½ and Ⅻ are not decimal digits, so a test for digits alone would drop them.
    QTest::addRow("other numbers count") << QStringLiteral("Room ½ Ⅻ") << QStringLiteral("room½ⅻ");
}

void tst_DuplicateRules::squash()
{
    QFETCH(QString, text);
    QFETCH(QString, squashed);
    QCOMPARE(Duplicates::squash(text), squashed);
}

void tst_DuplicateRules::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("stop words and a number go")
        << QStringLiteral("TEST Atlas Review Forum: November 2026 Meeting")
        << QStringList{"atlas", "forum", "november", "review"};
    QTest::addRow("one-character pieces go") << QStringLiteral("a b cd e") << QStringList{"cd"};
    // The limit is that of a signed 64-bit number. 9223372036854775807 is the largest and is
    // dropped, while 12345678901234567890 would still fit an unsigned one, so parsing it as
    // unsigned would make this row fail.
    QTest::addRow("a number past 64 bits stays a word")
        << QStringLiteral("12345678901234567890 9223372036854775807") << QStringList{"12345678901234567890"};
    QTest::addRow("digits within a word keep it") << QStringLiteral("Q4 x9") << QStringList{"q4", "x9"};
    // The hyphen splits the second piece, but the combining mark must not split its word into
    // "nai" and "ve". Lower-cased, both spellings are one word, which the set holds once.
    QTest::addRow("marks join, repeats collapse")
        << QStringLiteral("nai\u0308ve NAI\u0308VE-café") << QStringList{"café", "nai\u0308ve"};
    QTest::addRow("every stop word")
        << QStringLiteral(
               "the and with for of at in on to a an my test optional not registered event meeting call")
        << QStringList{};
    QTest::addRow("empty") << QString() << QStringList{};
}

void tst_DuplicateRules::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QStringList got = Duplicates::words(text).values();
    got.sort();
    QCOMPARE(got, expected);
}

// The earlier occurrence has the later id on purpose. The key sorts by id and not by start, so a
// pair keeps one key whichever copy is found first.
void tst_DuplicateRules::keyIgnoresOrder()
{
    const Occurrence a = dupe(QStringLiteral("zeta"), QStringLiteral("x"), at(9), at(10));
    const Occurrence b = dupe(QStringLiteral("alpha"), QStringLiteral("x"), at(11), at(12));
    QCOMPARE(Duplicates::key(a, b), QStringLiteral("alpha|zeta"));
    QCOMPARE(Duplicates::key(b, a), QStringLiteral("alpha|zeta"));
}

// Timed entries have to pass a time test as well as a test of title or place: starts at most 900 s
// apart, and an overlap of at least half the shorter entry, whose length counts as no less than a
// minute.
void tst_DuplicateRules::candidates_data()
{
    QTest::addColumn<QList<Occurrence>>("occurrences");
    QTest::addColumn<QStringList>("expected");

    const Occurrence invite = test::invitation();
    const Occurrence hold = test::hold();
    const QString inviteHold = pairText(invite, hold, true);
    QTest::addRow("the invitation and its hold: same time, word subset")
        << QList<Occurrence>{invite, hold} << QStringList{inviteHold};
    QTest::addRow("a budget check in the slot pairs with neither")
        << QList<Occurrence>{invite, hold, dupe("budget", "Atlas budget check", at(14), at(18))}
        << QStringList{inviteHold};
    QTest::addRow("the forum dinner an hour later pairs with none")
        << QList<Occurrence>{invite, hold, dupe("dinner", "Atlas Review Forum dinner", at(15), at(19))}
        << QStringList{inviteHold};

    // 14:15 against 14:00 is exactly 900 s, with 45 of 60 minutes shared. One second more still
    // shares 44 min 59 s, so in the next row the gap between the starts alone decides.
    const Occurrence sync = dupe("s1", "Design sync", at(14), at(15));
    QTest::addRow("starts 900 s apart pass")
        << QList<Occurrence>{sync, dupe("s2", "Design sync", at(14, 15), at(15, 15))}
        << QStringList{"Design sync + Design sync: sure"};
    QTest::addRow("starts 901 s apart do not")
        << QList<Occurrence>{sync, dupe("s2", "Design sync", at(14, 15, 1), at(15, 15, 1))} << QStringList{};
    QTest::addRow("half the shorter one overlapping passes")
        << QList<Occurrence>{dupe("p1", "Planning", at(14), at(14, 30)),
                             dupe("p2", "Planning", at(14), at(16))}
        << QStringList{"Planning + Planning: sure"};
    // The starts are 840 s apart, inside the limit. The shorter entry lasts 20 minutes and needs
    // 10 in common, but 14:14 to 14:20 gives 6.
    QTest::addRow("less than half overlapping does not")
        << QList<Occurrence>{dupe("p1", "Planning", at(14), at(14, 20)),
                             dupe("p2", "Planning", at(14, 14), at(16))}
        << QStringList{};
    // Half of the shorter entry's 50 s would be 25 s, and then 29 s would pass too. That it fails
    // in the next row shows the length being raised to 60 s before it is halved.
    QTest::addRow("under a minute: 30 s of overlap pass")
        << QList<Occurrence>{dupe("t1", "Ping", at(14), at(14, 0, 50)),
                             dupe("t2", "Ping", at(14, 0, 20), at(14, 1, 20))}
        << QStringList{"Ping + Ping: sure"};
    QTest::addRow("under a minute: 29 s do not")
        << QList<Occurrence>{dupe("t1", "Ping", at(14), at(14, 0, 50)),
                             dupe("t2", "Ping", at(14, 0, 21), at(14, 1, 21))}
        << QStringList{};
    QTest::addRow("two empty titles are one event")
        << QList<Occurrence>{dupe("e1", "", at(9), at(10)), dupe("e2", "", at(9), at(10))}
        << QStringList{" + : sure"};
    QTest::addRow("two emoji titles are one event")
        << QList<Occurrence>{dupe("e1", "🎉🎉", at(9), at(10)), dupe("e2", "🚀", at(9), at(10))}
        << QStringList{"🎉🎉 + 🚀: sure"};
    // The titles share one word of four (onboarding, room, north, wing; 204 goes as a number),
    // which is too few. What pairs them is the squashed title of ten letters found whole in the
    // other.
    QTest::addRow("a room number in brackets, eight letters and more")
        << QList<Occurrence>{dupe("r1", "Onboarding", at(9), at(10)),
                             dupe("r2", "Onboarding [Room 204 North Wing]", at(9), at(10))}
        << QStringList{"Onboarding + Onboarding [Room 204 North Wing]: sure"};
    // "kickoff" has seven letters, so being contained in the other title does not count, and one
    // shared word of four does not even make an unsure pair.
    QTest::addRow("a room number in brackets, under eight letters")
        << QList<Occurrence>{dupe("r1", "Kickoff", at(9), at(10)),
                             dupe("r2", "Kickoff [Room 204 North Wing]", at(9), at(10))}
        << QStringList{};
    QTest::addRow("all-day never pairs with timed")
        << QList<Occurrence>{allDay("d1", "Offsite"), dupe("d2", "Offsite", at(0), at(23, 59, 59))}
        << QStringList{};
    QTest::addRow("two all-day copies pair without a time test")
        << QList<Occurrence>{allDay("d1", "Offsite"), allDay("d2", "Offsite")}
        << QStringList{"Offsite + Offsite: sure"};
    // Each is the hold of the first row with one flag set, so without the flag the pair would be
    // sure. The two rows put the flagged copy second and first.
    Occurrence declined = hold;
    declined.declined = true;
    Occurrence canceled = hold;
    canceled.canceled = true;
    QTest::addRow("a declined copy is never part") << QList<Occurrence>{invite, declined} << QStringList{};
    QTest::addRow("a canceled copy is never part") << QList<Occurrence>{canceled, invite} << QStringList{};
    // The starts are 600 s apart and 50 of 60 minutes are shared, so only the common id rules this
    // pair out.
    QTest::addRow("one event id is never a pair")
        << QList<Occurrence>{dupe("same", "Standup", at(9), at(10)),
                             dupe("same", "Standup", at(9, 10), at(10, 10))}
        << QStringList{};
    // The titles share only "atlas" out of five words, so they cannot carry the pair. The place
    // does: "kepler" is contained in "meetingroomkepler3rdfloor".
    QTest::addRow("a place held in the other and one common word")
        << QList<Occurrence>{placed(dupe("k1", "Atlas sync notes", at(9), at(10)),
                                    "Meeting Room Kepler, 3rd floor"),
                             placed(dupe("k2", "Atlas weekly review", at(9), at(9, 45)), "Kepler")}
        << QStringList{"Atlas sync notes + Atlas weekly review: sure"};
    // Squashed, neither place contains the other, because the words stand in a different order.
    // The match comes from comparing their words.
    QTest::addRow("three place words in common and one title word")
        << QList<Occurrence>{placed(dupe("k1", "Atlas sync notes", at(9), at(10)), "North Tower Kepler Room"),
                             placed(dupe("k2", "Atlas weekly review", at(9), at(9, 45)),
                                    "Kepler Room, North Tower")}
        << QStringList{"Atlas sync notes + Atlas weekly review: sure"};
    // An empty text is contained in every text, so without a guard two entries that have no place
    // would count as being in the same one.
    QTest::addRow("an empty place matches nothing")
        << QList<Occurrence>{placed(dupe("k1", "Atlas sync notes", at(9), at(10)), ""),
                             placed(dupe("k2", "Atlas weekly review", at(9), at(9, 45)), "")}
        << QStringList{};
    // "--" squashes to nothing, so the guard has to look at the squashed place and not at the raw
    // one.
    QTest::addRow("a place of punctuation matches nothing")
        << QList<Occurrence>{placed(dupe("k1", "Atlas sync notes", at(9), at(10)), "--"),
                             placed(dupe("k2", "Atlas weekly review", at(9), at(9, 45)), "Kepler")}
        << QStringList{};
    QTest::addRow("two common words without more: unsure")
        << QList<Occurrence>{dupe("b1", "Quarterly budget review", at(14), at(15)),
                             dupe("b2", "Budget review with finance", at(14), at(14, 45))}
        << QStringList{"Quarterly budget review + Budget review with finance: unsure"};
    QTest::addRow("a ratio of 0.3 without more: unsure")
        << QList<Occurrence>{dupe("b1", "Roadmap alpha beta", at(14), at(15)),
                             dupe("b2", "Roadmap gamma", at(14), at(14, 45))}
        << QStringList{};
    // One common word out of three different ones (roadmap, alpha, gamma) is a third and is
    // enough. One out of four, as in the row before, is not.
    QTest::addRow("a ratio of a third: unsure")
        << QList<Occurrence>{dupe("b1", "Roadmap alpha", at(14), at(15)),
                             dupe("b2", "Roadmap gamma", at(14), at(14, 45))}
        << QStringList{"Roadmap alpha + Roadmap gamma: unsure"};
}

void tst_DuplicateRules::candidates()
{
    QFETCH(QList<Occurrence>, occurrences);
    QFETCH(QStringList, expected);
    QCOMPARE(described(Duplicates::candidates(occurrences, test::berlin)), expected);
}

// The 16:00 pair is listed first, so the result has to be sorted. The two 9:00 pairs tie, and a
// sort that is not stable could swap them.
void tst_DuplicateRules::candidatesAreSortedByFirstStart()
{
    const QList<Occurrence> list{
        dupe("late1", "Review", at(16), at(17)),  dupe("late2", "Review", at(16), at(17)),
        dupe("early1", "Standup", at(9), at(10)), dupe("early2", "Standup", at(9), at(10)),
        dupe("tie1", "Review", at(9), at(10)),    dupe("tie2", "Review", at(9), at(10))};
    const QList<Duplicates::Candidate> got = Duplicates::candidates(list, test::berlin);
    QStringList keys;
    for (const Duplicates::Candidate &c : got)
        keys << Duplicates::key(c.first, c.second);
    // Equal starts keep the order in which they were found.
    QCOMPARE(keys, (QStringList{"early1|early2", "tie1|tie2", "late1|late2"}));
}

// The weeks go in latest first with the same two ids each time, so three pairs share one key and a
// single one may remain. The start at 14:00 on the base day shows that the earliest is chosen, not
// the first in the list.
void tst_DuplicateRules::repeatsGiveOneCandidateFromTheEarliestDay()
{
    QList<Occurrence> weeks;
    for (int week = 2; week >= 0; --week) {
        Occurrence invite = test::invitation(7 * week);
        Occurrence hold = test::hold(7 * week);
        // Only the first week's copies are both plain holds with equal titles.
        if (week == 0) hold.title = invite.title;
        weeks << invite << hold;
    }
    const QList<Duplicates::Candidate> got = Duplicates::candidates(weeks, test::berlin);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].first.start, at(14));
    QCOMPARE(Duplicates::key(got[0].first, got[0].second), QStringLiteral("hold|inv"));
}

void tst_DuplicateRules::daysFollowTheGivenZone()
{
    // 23:50 and 00:05 Berlin time: two days in Berlin, one afternoon in New York.
    const QList<Occurrence> list{dupe("n1", "Night shift", at(23, 50), at(0, 30, 0, 1)),
                                 dupe("n2", "Night shift", at(0, 5, 0, 1), at(0, 40, 0, 1))};
    // The starts are 900 s apart and 25 of the shorter entry's 35 minutes are shared, so the time
    // test passes in either zone. In New York the starts are 17:50 and 18:05 of one date, and the
    // pair appears.
    QVERIFY(Duplicates::candidates(list, test::berlin).isEmpty());
    QCOMPARE(Duplicates::candidates(list, QTimeZone(QByteArrayLiteral("America/New_York"))).size(), 1);
}

// A preferred calendar wins over the score. The score decides when the preference fits neither
// copy or both, and on equal scores the first argument stays.
void tst_DuplicateRules::richer_data()
{
    QTest::addColumn<Occurrence>("a");
    QTest::addColumn<Occurrence>("b");
    QTest::addColumn<std::optional<QString>>("preferred");
    QTest::addColumn<QString>("kept");

    const Occurrence invite = test::invitation(0, QStringLiteral("work"));
    const Occurrence hold = test::hold(0, QStringLiteral("home"));
    const std::optional<QString> none;
    QTest::addRow("no preference: the invitation's 290 beat the hold's 41")
        << invite << hold << none << QStringLiteral("inv");
    QTest::addRow("no preference, the other order") << hold << invite << none << QStringLiteral("inv");
    QTest::addRow("the hold's calendar preferred")
        << invite << hold << std::optional<QString>("home") << QStringLiteral("hold");
    QTest::addRow("the hold's calendar preferred, the other order")
        << hold << invite << std::optional<QString>("home") << QStringLiteral("hold");
    QTest::addRow("a preferred calendar neither is on")
        << hold << invite << std::optional<QString>("travel") << QStringLiteral("inv");
    QTest::addRow("the empty preference matches nothing")
        << hold << invite << std::optional<QString>("") << QStringLiteral("inv");
    const Occurrence sameCalendarHold = test::hold(0, QStringLiteral("work"));
    QTest::addRow("both on the preferred calendar: the score decides")
        << sameCalendarHold << invite << std::optional<QString>("work") << QStringLiteral("inv");

    Occurrence first = dupe("first", "Sync", at(9), at(10));
    Occurrence second = dupe("second", "Sync", at(9), at(10), QStringLiteral("home"));
    QTest::addRow("equal scores keep the first") << first << second << none << QStringLiteral("first");
    QTest::addRow("equal scores keep the first, the other order")
        << second << first << none << QStringLiteral("second");
    // "Cafe" and a combining accent is 4 characters: 4 + 20 for one guest + 4 = 28, as many as the 28
    // title characters of the other copy, so the first one stays.
    Occurrence placedCopy = placed(dupe("place", "Sync", at(9), at(10)), QStringLiteral("Cafe\u0301"));
    placedCopy.guests = 1;
    const Occurrence longTitle = dupe("long", QStringLiteral("Sync") + QString(24, QLatin1Char('x')), at(9),
                                      at(10), QStringLiteral("home"));
    // Counted in QChars the place would be 5 long, giving 29 against 28, and the second copy would
    // win.
    QTest::addRow("characters are counted as people see them")
        << longTitle << placedCopy << none << QStringLiteral("long");
}

void tst_DuplicateRules::richer()
{
    QFETCH(Occurrence, a);
    QFETCH(Occurrence, b);
    QFETCH(std::optional<QString>, preferred);
    QFETCH(QString, kept);
    const Duplicates::Choice choice = Duplicates::richer(a, b, preferred);
    QCOMPARE(choice.keep.eventID, kept);
    QCOMPARE(choice.drop.eventID, kept == a.eventID ? b.eventID : a.eventID);
}

// The rules need no windows, so a QCoreApplication is enough. The moc include is there because a
// class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DuplicateRules)
#include "tst_DuplicateRules.moc"
