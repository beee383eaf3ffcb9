/*
 * Checks the rules of event search on hand-made occurrences, with a fixed moment passed in as now.
 * A query is cut into words, all of them must be found in the chosen scope, and what is found is
 * ordered, capped and grouped into days, ended events apart from those to come. InlineSearch has
 * tests of its own because it splits and compares differently: only spaces part its words, and
 * accents count in the scope of all.
 */
#include "calendar/shell/InlineSearch.h"
#include "calendar/shell/SearchRules.h"
#include "calendar/shell/SearchScope.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Must stand above searchNow: globals in one file are built from top to bottom, and searchNow uses
// this zone through at().
const QTimeZone berlinZone("Europe/Berlin");
QDateTime at(int d, int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, d), QTime(h, m), berlinZone);
}
const QDateTime searchNow = at(11, 10, 30);

// The haystack is put together here, lower-cased apart from the people, who must be passed in
// lower case already. Accents stay: "Café with Joanna" goes in as "café with joanna".
Occurrence occ(const QString &id, const QString &title, const QDateTime &start, const QDateTime &end,
               std::optional<QString> place = std::nullopt, QStringList people = {},
               const QString &notes = {})
{
    Occurrence o;
    o.id = id;
    o.eventID = id;
    o.title = title;
    o.start = start;
    o.end = end;
    o.location = place;
    o.people = people;
    o.calendarTitle = QStringLiteral("Work");
    QStringList hay{title.toLower()};
    if (place) hay.append(place->toLower());
    if (!notes.isEmpty()) hay.append(notes.toLower());
    hay.append(o.calendarTitle.toLower());
    hay.append(people);
    o.haystack = hay.join(QLatin1Char(' '));
    return o;
}

QStringList ids(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.id);
    return out;
}
} // namespace

class tst_SearchRules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Test runs this slot before the tests; tzset() makes the C library take up the new TZ.
        // The dates above do not rely on it, since they carry berlinZone themselves.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void words_data();
    void words();
    void matching_data();
    void matching();
    void endsExactlyNowIsPast();
    void capKeepsTheEarliestUpcoming();
    void declinedOnlyWhenShown();
    void grouping();
    void suggestion_data();
    void suggestion();
    void matchedPerson_data();
    void matchedPerson();
    void savedScope();
    void inlineMatching_data();
    void inlineMatching();
    void inlineOrder();
};

void tst_SearchRules::words_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("words");
    QTest::addRow("one letter") << "a" << QStringList();
    QTest::addRow("one letter between spaces") << " a " << QStringList();
    QTest::addRow("two spaces") << "  " << QStringList();
    QTest::addRow("two letters") << "ab" << QStringList{"ab"};
    // The two-character minimum is for the whole trimmed query, not for each word: "a b" is three
    // characters long, so both letters stay, while " a " trims down to one and yields nothing.
    QTest::addRow("two one-letter words") << "a b" << QStringList{"a", "b"};
    QTest::addRow("lower-cased, split at any white space")
        << " Lunch\tWITH\nAnn " << QStringList{"lunch", "with", "ann"};
    // The letter and its combining accent are two QChars but one character to the reader, so going
    // by QString::size() would let it through.
    QTest::addRow("an accented letter is one character") << QString::fromUtf8("e\u0301") << QStringList();
}

void tst_SearchRules::words()
{
    QFETCH(QString, query);
    QFETCH(QStringList, words);
    QCOMPARE(SearchRules::words(query), words);
}

void tst_SearchRules::matching_data()
{
    QTest::addColumn<Occurrence>("occurrence");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("place");
    QTest::addColumn<bool>("people");
    const Occurrence cafe =
        occ("c", QString::fromUtf8("Café with Joanna"), at(12, 9), at(12, 10), QStringLiteral("Main St"),
            {QStringLiteral("joanna lee"), QStringLiteral("joanna@example.com")}, "bring the slides");
    QTest::addRow("cafe finds Café") << cafe << "cafe" << true << true << false << false;
    QTest::addRow("CAFÉ in capitals finds it")
        << cafe << QString::fromUtf8("CAFÉ") << true << true << false << false;
    QTest::addRow("words inside words, any order") << cafe << "ann caf" << true << true << false << false;
    // One field must hold all the words: "cafe" is only in the title and "lee" only among the
    // people, so just the haystack, which joins them, has both.
    QTest::addRow("title word and person word: all only")
        << cafe << "cafe lee" << true << false << false << false;
    QTest::addRow("notes only in all") << cafe << "slides" << true << false << false << false;
    QTest::addRow("calendar title only in all") << cafe << "work" << true << false << false << false;
    QTest::addRow("place") << cafe << "main" << true << false << true << false;
    // The haystack here holds only the calendar title, "work" after a space, which is why the
    // scope of all still matches.
    const Occurrence bare = occ("b", QString(), at(12, 9), at(12, 10));
    QTest::addRow("no title, no place never match") << bare << "work" << true << false << false << false;
}

void tst_SearchRules::matching()
{
    QFETCH(Occurrence, occurrence);
    QFETCH(QString, query);
    const QStringList words = SearchRules::words(query);
    QFETCH(bool, all);
    QFETCH(bool, title);
    QFETCH(bool, place);
    QFETCH(bool, people);
    QCOMPARE(SearchRules::matches(occurrence, words, SearchScope::all), all);
    QCOMPARE(SearchRules::matches(occurrence, words, SearchScope::title), title);
    QCOMPARE(SearchRules::matches(occurrence, words, SearchScope::place), place);
    QCOMPARE(SearchRules::matches(occurrence, words, SearchScope::people), people);
    // The counts say the same, whatever scope is selected.
    const SearchRules::Counts counts = SearchRules::counts({occurrence}, query, false);
    QCOMPARE(counts.value(SearchScope::all), int(all));
    QCOMPARE(counts.value(SearchScope::people), int(people));
}

void tst_SearchRules::endsExactlyNowIsPast()
{
    // Both start at 9:00 and end a second apart, at now and just after it. The ended one is first
    // in the corpus, so the found order also shows that events to come are put in front.
    const QList<Occurrence> corpus{occ("past", "Review", at(11, 9), searchNow),
                                   occ("coming", "Review", at(11, 9), searchNow.addSecs(1))};
    const QList<Occurrence> found =
        SearchRules::search(corpus, "review", SearchScope::title, false, searchNow);
    QCOMPARE(ids(found), (QStringList{"coming", "past"}));
    const QList<SearchDay> days = SearchRules::group(found, searchNow, berlinZone);
    QCOMPARE(days.size(), 2);
    QVERIFY(!days[0].past);
    QVERIFY(days[1].past);
}

void tst_SearchRules::capKeepsTheEarliestUpcoming()
{
    QList<Occurrence> corpus;
    // Event i starts i hours after midnight on 12 March. Adding them from 249 down to 0 puts the
    // corpus in reverse, so cutting it at 200 before sorting would leave ids 249 to 50.
    for (int i = 249; i >= 0; --i)
        corpus.append(
            occ(QString::number(i), "Sync", at(12, 0).addSecs(i * 3600), at(12, 1).addSecs(i * 3600)));
    corpus.append(occ("old", "Sync", at(1, 9), at(1, 10)));
    const QList<Occurrence> found = SearchRules::search(corpus, "sync", SearchScope::all, false, searchNow);
    // The 250 events to come fill the cap of 200 alone: ids 0 to 199 stay, and the ended "old"
    // finds no room. The counts take 250 + 1 = 251.
    QCOMPARE(found.size(), 200);
    QCOMPARE(found.first().id, QStringLiteral("0"));
    QCOMPARE(found.last().id, QStringLiteral("199"));
    QVERIFY(!ids(found).contains("old"));
    // The counts are not capped.
    QCOMPARE(SearchRules::counts(corpus, "sync", false).value(SearchScope::all), 251);
}

void tst_SearchRules::declinedOnlyWhenShown()
{
    Occurrence declined = occ("d", "Board meeting", at(12, 9), at(12, 10));
    declined.declined = true;
    // The fourth argument of search() and the last of counts() let declined events in; both must
    // follow it alike, or the counts would disagree with the list.
    QVERIFY(SearchRules::search({declined}, "board", SearchScope::all, false, searchNow).isEmpty());
    QCOMPARE(SearchRules::counts({declined}, "board", false).value(SearchScope::title), 0);
    QCOMPARE(SearchRules::search({declined}, "board", SearchScope::all, true, searchNow).size(), 1);
    QCOMPARE(SearchRules::counts({declined}, "board", true).value(SearchScope::title), 1);
}

void tst_SearchRules::grouping()
{
    const QList<Occurrence> corpus{
        occ("trip", "Trip", at(10, 8), at(12, 20)),          // began yesterday, runs until tomorrow
        occ("ended", "Trip call", at(11, 8), at(11, 9)),     // today, ended
        occ("later", "Trip review", at(11, 15), at(11, 16)), // today, to come
        occ("lastweek-am", "Trip a", at(4, 8), at(4, 9)),    // an earlier day, morning
        occ("lastweek-pm", "Trip b", at(4, 17), at(4, 18)),  // the same day, evening
        occ("yesterday", "Trip c", at(10, 8), at(10, 9)),
    };
    const QList<Occurrence> found = SearchRules::search(corpus, "trip", SearchScope::title, false, searchNow);
    const QList<SearchDay> days = SearchRules::group(found, searchNow, berlinZone);
    // Two of the four groups are for today. "trip" began on 10 March but has not ended, so it goes
    // under today, ahead of "later" by its earlier start; "yesterday" began at the same time but
    // has ended and stays on its own day.
    QCOMPARE(days.size(), 4);
    const QDateTime today = at(11, 0);
    QCOMPARE(days[0].day, today);
    QCOMPARE(ids(days[0].items), (QStringList{"trip", "later"}));
    QCOMPARE(days[1].day, today);
    QCOMPARE(ids(days[1].items), (QStringList{"ended"}));
    // The two today groups differ only in the last part of their ids.
    QCOMPARE(days[0].id(), QString::number(wholeT(today)) + "|false");
    QCOMPARE(days[1].id(), QString::number(wholeT(today)) + "|true");
    QCOMPARE(ids(days[2].items), (QStringList{"yesterday"}));
    // Past days run backward, but each from morning on.
    QCOMPARE(ids(days[3].items), (QStringList{"lastweek-am", "lastweek-pm"}));
}

void tst_SearchRules::suggestion_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("counts"); // all, title, place, people
    QTest::addColumn<int>("suggested");     // -1 for none
    // The widest scope gives way to a narrower one with matches: all has 8, yet people is
    // suggested with 5 against 3 for place. In the next row a tie of 3 to 3 goes to place.
    QTest::addRow("people beats place")
        << int(SearchScope::title) << QList<int>{8, 0, 3, 5} << int(SearchScope::people);
    QTest::addRow("place beats people")
        << int(SearchScope::title) << QList<int>{8, 0, 3, 3} << int(SearchScope::place);
    QTest::addRow("all is never suggested to itself")
        << int(SearchScope::all) << QList<int>{0, 0, 0, 0} << -1;
    // With title, place and people at zero the one match must be elsewhere, as in the notes, and
    // only all can show it.
    QTest::addRow("notes only: all") << int(SearchScope::people) << QList<int>{1, 0, 0, 0}
                                     << int(SearchScope::all);
    QTest::addRow("nothing anywhere") << int(SearchScope::place) << QList<int>{0, 0, 0, 0} << -1;
}

void tst_SearchRules::suggestion()
{
    QFETCH(int, selected);
    QFETCH(QList<int>, counts);
    QFETCH(int, suggested);
    SearchRules::Counts map;
    // Turns position into scope, so the enumerators must run from 0 to 3 in the order all, title,
    // place, people, as the rows are written.
    for (int i = 0; i < 4; ++i)
        map.insert(SearchScope(SearchScope::Value(i)), counts[i]);
    const std::optional<SearchScope> got =
        SearchRules::suggestion(SearchScope(SearchScope::Value(selected)), map);
    QCOMPARE(got ? int(got->value()) : -1, suggested);
}

void tst_SearchRules::matchedPerson_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("person");
    QTest::addRow("people scope") << "ann" << int(SearchScope::people) << "joanna lee";
    QTest::addRow("all, a word the title explains") << "budget" << int(SearchScope::all) << "";
    // "budget" is found in the title and "bo" is not, so the person who holds "bo" is named.
    QTest::addRow("all, a word beyond the title") << "budget bo" << int(SearchScope::all) << "bo@example.com";
    QTest::addRow("title scope shows the place") << "ann" << int(SearchScope::title) << "";
    QTest::addRow("place scope shows the place") << "ann" << int(SearchScope::place) << "";
}

void tst_SearchRules::matchedPerson()
{
    QFETCH(QString, query);
    QFETCH(int, scope);
    QFETCH(QString, person);
    const Occurrence o = occ("p", "Budget", at(12, 9), at(12, 10), QStringLiteral("Room 1"),
                             {QStringLiteral("joanna lee"), QStringLiteral("bo@example.com")});
    QCOMPARE(SearchRules::matchedPerson(o, query, SearchScope(SearchScope::Value(scope))).value_or(QString()),
             person);
}

void tst_SearchRules::savedScope()
{
    test::TempHome home;
    QCOMPARE(SearchScope::saved(), SearchScope::all);
    SearchScope::setSaved(SearchScope::place);
    QCOMPARE(SearchScope::saved(), SearchScope::place);
    // A stored word that names no scope must read as all, the same as nothing stored; place was
    // saved just before, so all cannot be a leftover.
    Defaults::standard().setValue(QString::fromLatin1(SearchScope::key), QStringLiteral("everything"));
    QCOMPARE(SearchScope::saved(), SearchScope::all);
}

void tst_SearchRules::inlineMatching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("found");
    QTest::addRow("two words, double and outer spaces")
        << "  design   review " << int(SearchScope::all) << true;
    QTest::addRow("both words must be there") << "design lunch" << int(SearchScope::all) << false;
    QTest::addRow("all: no folding of accents")
        << QString::fromUtf8("revièw") << int(SearchScope::all) << false;
    QTest::addRow("title: folded") << QString::fromUtf8("REVIÈW") << int(SearchScope::title) << true;
    // Only spaces part the words here, so this is one word with a tab in it, which "design review
    // work" does not hold. SearchRules::words() would split it in two.
    QTest::addRow("a tab stays inside a word") << "design\treview" << int(SearchScope::all) << false;
    QTest::addRow("only spaces") << "   " << int(SearchScope::all) << false;
}

void tst_SearchRules::inlineMatching()
{
    QFETCH(QString, query);
    QFETCH(int, scope);
    QFETCH(bool, found);
    const Occurrence o = occ("r", "Design review", at(12, 9), at(12, 10));
    QCOMPARE(InlineSearch::matches({o}, query, SearchScope(SearchScope::Value(scope)), searchNow).size(),
             found ? 1 : 0);
}

void tst_SearchRules::inlineOrder()
{
    // "running" is in the store twice and must come out once. at() only makes dates in March 2026,
    // so the April event spells out its own.
    const QList<Occurrence> store{
        occ("minute-ago", "Plan", at(11, 9), searchNow.addSecs(-60)),
        occ("next-month", "Plan", QDateTime(QDate(2026, 4, 11), QTime(9, 0), berlinZone),
            QDateTime(QDate(2026, 4, 11), QTime(10, 0), berlinZone)),
        occ("running", "Plan", at(11, 10), at(11, 11)),
        occ("last-week", "Plan", at(4, 9), at(4, 10)),
        occ("running", "Plan", at(11, 10), at(11, 11)),
    };
    const QList<Occurrence> found = InlineSearch::matches(store, "plan", SearchScope::all, searchNow);
    // Events to come are first, by start: 10:00 today, then 11 April. The ended follow, latest
    // first: one ended at 10:29 today, the other on 4 March.
    QCOMPARE(ids(found), (QStringList{"running", "next-month", "minute-ago", "last-week"}));
}

QTEST_GUILESS_MAIN(tst_SearchRules)
#include "tst_SearchRules.moc"
