/*
 * Drives the search sheet, its parts and its state through their own widgets and calls, over a
 * store made by a HomeWorld. Typing starts a wait; when it has passed, a refresh computes on a
 * worker and its outcome lands on a later turn. The tests control both halves: a
 * ShellDelay::Timeline holds the wait until advance() is called, and waitForRefreshes() then
 * brings the outcome in. A new corpus is searched without the wait. What the sheet shows is then
 * read by name: hint, progress, results or noResults.
 */
#include "calendar/home/HomeWorld.h"
#include "calendar/shell/AccessibleRole.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/SearchChip.h"
#include "calendar/shell/SearchChips.h"
#include "calendar/shell/SearchDayHeader.h"
#include "calendar/shell/SearchField.h"
#include "calendar/shell/SearchNoResults.h"
#include "calendar/shell/SearchResultList.h"
#include "calendar/shell/SearchResultRow.h"
#include "calendar/shell/SearchState.h"
#include "calendar/shell/SearchView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/shell/WideBar.h"
#include "kits/diagnostics/Usage.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;
using test::berlin;
using test::HomeWorld;

namespace {
Occurrence searchOcc(const QString &id, const QString &title, const QDateTime &start, const QDateTime &end,
                     std::optional<QString> place = std::nullopt, QStringList people = {})
{
    Occurrence o;
    o.id = id;
    o.eventID = id;
    o.title = title;
    o.start = start;
    o.end = end;
    o.location = place;
    o.people = people;
    o.colorHex = 0x0A84FF;
    // Without a place two spaces meet, as in "sync 2  ann lee". Notes and a calendar title are not
    // in it, so a query can match only by title, place or people.
    o.haystack = (title + QLatin1Char(' ') + place.value_or(QString()) + QLatin1Char(' ') + people.join(' '))
                     .toLower();
    return o;
}

// Five events with Ann among the people, two at Annex Hall, none titled with "ann".
QList<Occurrence> annCorpus(const QDateTime &now)
{
    QList<Occurrence> list;
    for (int i = 0; i < 5; ++i) {
        // Each event gets its own day, from tomorrow to five days ahead, so all are still to come,
        // they sort as p0 to p4, and each has its own day header.
        const QDateTime start = now.addDays(i + 1);
        list.append(searchOcc(QStringLiteral("p%1").arg(i), QStringLiteral("Sync %1").arg(i), start,
                              start.addSecs(1800),
                              i < 2 ? std::optional<QString>(QStringLiteral("Annex Hall")) : std::nullopt,
                              {QStringLiteral("ann lee")}));
    }
    return list;
}

// A search view over a store without calendar access (an empty corpus), shown.
struct SearchSheet
{
    // The sheet keeps a reference to a store made by world, so world has to be declared first and
    // outlive it. A picked occurrence leaves its id in picked.
    explicit SearchSheet(HomeWorld &world, const QString &initial = {})
        : store(world.makeStore(14, 75, false)),
          view(store, initial, [this](const Occurrence &o) { picked.append(o.id); })
    {
        view.resize(SearchView::preferredSize);
        view.show();
    }
    // setText() replaces the whole text in one step: "zzz" after "sync" asks for "zzz", not
    // "synczzz". It emits textChanged but not textEdited.
    void type(const QString &text) { view.field()->edit()->setText(text); }
    // The members are built in this order: view needs store when it is made, and picked must be
    // there before, and gone after, the view whose callback writes to it.
    CalendarStore &store;
    QStringList picked;
    SearchView view;
};
} // namespace

class tst_SearchView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { HomeWorld::setUpProcess(); }
    void hintWithTheCorpusSize();
    void initialTextLandsWithoutTheWait();
    void countsAndSuggestion();
    void oneMatchSaysMatch();
    void chosenScopeIsSavedForTheNextSheetAndBar();
    void leadingSpaceIsTrimmedInTheSentence();
    void clearButtonFollowsTheText();
    void whenLine_data();
    void whenLine();
    void earlierStandsAboveTheFirstEndedDay();
    void contentStartsUnderTheChips();
    void oneUseAndOnePickPerTap();
    void resultForAnOldQueryNeverLands();
    void noResultsOnlyOnceTheSearchHasEnded_data();
    void noResultsOnlyOnceTheSearchHasEnded();
    void noResultsNeverBeforeTheFirstSearchOfTheInitialText();
    void doneClosesTheSheet();
};

void tst_SearchView::hintWithTheCorpusSize()
{
    HomeWorld world;
    // With the override on, the corpus has events although SearchSheet's store has no calendar
    // access.
    FixtureCalendar::overrideOn(true);
    SearchSheet sheet(world);
    QTRY_VERIFY(sheet.view.state().ready());
    const qsizetype size = sheet.view.state().corpus().size();
    QVERIFY(size > 0);
    QCOMPARE(sheet.view.showing(), QStringLiteral("hint"));
    QCOMPARE(sheet.view.hint()->text(),
             QStringLiteral(
                 "Search %1 events from a year ago to a year ahead, by title, place, notes or the people "
                 "invited.")
                 .arg(size));
    // One letter is no query: still the hint, and no counts on the chips.
    sheet.type("s");
    QCOMPARE(sheet.view.showing(), QStringLiteral("hint"));
    // A count is optional, and none is not the same as 0: a chip that has counted nothing says so,
    // like "Title, 0 results" in countsAndSuggestion().
    QVERIFY(!sheet.view.chips()->chip(SearchScope::all)->count());
    QCOMPARE(sheet.view.chips()->chip(SearchScope::all)->accessibleName(), QStringLiteral("All"));
}

void tst_SearchView::initialTextLandsWithoutTheWait()
{
    HomeWorld world;
    FixtureCalendar::overrideOn(true);
    ShellDelay::Timeline timeline; // the 0.12 s wait never passes here
    SearchSheet sheet(world, QStringLiteral("review"));
    QCOMPARE(sheet.view.field()->edit()->text(), QStringLiteral("review"));
    // Only the active window's widgets have focus, and a test platform may not activate the sheet,
    // so an inactive window passes too.
    QVERIFY(sheet.view.field()->edit()->hasFocus() || !sheet.view.isActiveWindow());
    sheet.view.state().waitForRefreshes();
    QCOMPARE(sheet.view.showing(), QStringLiteral("results"));
    QVERIFY(!sheet.view.results()->rows().isEmpty());
    // A delay is still pending, so the results cannot have come from a wait that ran out: the
    // initial text was searched directly.
    QVERIFY(timeline.pending() > 0);
}

void tst_SearchView::countsAndSuggestion()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    sheet.view.state().setCorpus(annCorpus(world.now), false);
    sheet.view.state().pickScope(SearchScope::title);
    sheet.type("ann");
    // The order matters: advance() ends the typing's wait and starts the refresh, and only then is
    // there an outcome for waitForRefreshes() to bring in. Turned round, the sheet would still
    // show progress.
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    // The titles are just "Sync" and a number, so the title scope is empty; "ann" is in all five
    // "ann lee" and in "Annex Hall" twice. People is suggested with 5 against 2.
    QCOMPARE(sheet.view.showing(), QStringLiteral("noResults"));
    QCOMPARE(sheet.view.chips()->chip(SearchScope::title)->accessibleName(),
             QStringLiteral("Title, 0 results"));
    QCOMPARE(sheet.view.chips()->chip(SearchScope::people)->count(), std::optional<int>(5));
    QCOMPARE(sheet.view.chips()->chip(SearchScope::place)->count(), std::optional<int>(2));
    ChromeButton *suggest = sheet.view.noResults()->suggestionButton();
    QVERIFY(!suggest->isHidden());
    QCOMPARE(suggest->face().text, QStringLiteral("Search People: 5 matches"));
    // The list may already hold entries, so its length before the click marks where the new ones
    // begin; exactly one must follow.
    const QStringList before = Usage::recorded();
    suggest->click();
    QCOMPARE(sheet.view.state().scope(), SearchScope::people);
    QCOMPARE(SearchScope::saved(), SearchScope::people);
    QCOMPARE(Usage::recorded().mid(before.size()), QStringList{QStringLiteral("search.scope")});
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    QCOMPARE(sheet.view.showing(), QStringLiteral("results"));
    // In the people scope a row shows the attendee who matched.
    QCOMPARE(sheet.view.results()->rows().first()->detail(), QStringLiteral("ann lee"));
    QCOMPARE(sheet.view.results()->rows().first()->detailSymbol(), QStringLiteral("person"));
}

void tst_SearchView::oneMatchSaysMatch()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    // Leaves only p0, which is at Annex Hall: "annex" is missing from its title and found once in
    // the place, so the button must use the singular.
    sheet.view.state().setCorpus(annCorpus(world.now).mid(0, 1), false);
    sheet.view.state().pickScope(SearchScope::title);
    sheet.type("annex");
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    QCOMPARE(sheet.view.noResults()->suggestionButton()->face().text,
             QStringLiteral("Search Place: 1 match"));
}

void tst_SearchView::chosenScopeIsSavedForTheNextSheetAndBar()
{
    HomeWorld world;
    {
        // The block destroys this sheet before the next view is made, so neither that view nor the
        // bar can take the scope from a sheet that is still open.
        SearchSheet sheet(world);
        sheet.view.chips()->chip(SearchScope::place)->click();
        QCOMPARE(sheet.view.state().scope(), SearchScope::place);
        QVERIFY(AccessibleRole::selected(sheet.view.chips()->chip(SearchScope::place)));
    }
    SearchView again(*world.store, {}, {});
    QCOMPARE(again.state().scope(), SearchScope::place);
    WideBar bar(*world.store, QStringLiteral("week"), 0, {});
    QCOMPARE(bar.scope(), SearchScope::place);
}

void tst_SearchView::leadingSpaceIsTrimmedInTheSentence()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    sheet.view.state().setCorpus(annCorpus(world.now), false);
    sheet.type(" zzz\t");
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    QCOMPARE(sheet.view.showing(), QStringLiteral("noResults"));
    QCOMPARE(sheet.view.noResults()->sentence(), QString::fromUtf8("Nothing in any event matches “zzz”."));
    QVERIFY(sheet.view.noResults()->suggestionButton()->isHidden());
}

void tst_SearchView::clearButtonFollowsTheText()
{
    HomeWorld world;
    SearchSheet sheet(world);
    QVERIFY(sheet.view.field()->clearButton()->isHidden());
    sheet.type("a");
    // One letter is too short to search for, yet the button shows: it goes by the text, not by the
    // query.
    QVERIFY(!sheet.view.field()->clearButton()->isHidden());
    sheet.view.field()->clearButton()->click();
    QCOMPARE(sheet.view.field()->edit()->text(), QString());
    QVERIFY(sheet.view.field()->clearButton()->isHidden());
}

void tst_SearchView::whenLine_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("text");
    // An all-day end is the midnight after the last day: 12 to 13 March is one day and 12 to 15
    // March three. No length at all counts as one day too.
    QTest::addRow("one day") << berlin(2026, 3, 12) << berlin(2026, 3, 13) << true << "All day";
    QTest::addRow("no length") << berlin(2026, 3, 12) << berlin(2026, 3, 12) << true << "All day";
    QTest::addRow("three days") << berlin(2026, 3, 12) << berlin(2026, 3, 15) << true << "All day, 3 days";
    QTest::addRow("timed") << berlin(2026, 3, 12, 9) << berlin(2026, 3, 12, 10, 30) << false
                           << "9 to 10:30 AM";
}

void tst_SearchView::whenLine()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, text);
    Occurrence o = searchOcc("w", "W", start, end);
    o.isAllDay = allDay;
    QCOMPARE(SearchResultRow::whenLine(o), text);
}

void tst_SearchView::earlierStandsAboveTheFirstEndedDay()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    const QDateTime now = world.now;
    const QList<Occurrence> mixed{searchOcc("a", "Plan", now.addDays(1), now.addDays(1).addSecs(600)),
                                  searchOcc("b", "Plan", now.addDays(-1), now.addDays(-1).addSecs(600)),
                                  searchOcc("c", "Plan", now.addDays(-3), now.addDays(-3).addSecs(600))};
    sheet.view.state().setCorpus(mixed, false);
    sheet.type("plan");
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    QList<SearchDayHeader *> headers = sheet.view.results()->headers();
    QCOMPARE(headers.size(), 3);
    // Only the first ended day carries "Earlier": the first header is tomorrow, the second
    // yesterday, and the third, three days ago, has ended too but already stands below the mark.
    QVERIFY(!headers[0]->earlier());
    QVERIFY(headers[1]->earlier());
    QCOMPARE(headers[1]->earlierTop(), 6);
    QVERIFY(!headers[2]->earlier());
    QCOMPARE(headers[0]->name(), QStringLiteral("TOMORROW"));
    QCOMPARE(headers[1]->name(), QStringLiteral("YESTERDAY"));

    // Past results alone: "Earlier" heads the first section, with no room above it.
    sheet.view.state().setCorpus(mixed.mid(1), false);
    // No advance() is needed: a new corpus is searched at once, without the typing's wait.
    sheet.view.state().waitForRefreshes();
    // The old list is a copy that begins with the header for tomorrow, a day the new corpus no
    // longer has, so the headers are fetched again.
    headers = sheet.view.results()->headers();
    QVERIFY(headers[0]->earlier());
    QCOMPARE(headers[0]->earlierTop(), 0);
}

void tst_SearchView::contentStartsUnderTheChips()
{
    // Whatever the content shows, it starts its own padding below the chips' row: the hidden states
    // leave no room behind.
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    SearchView &view = sheet.view;
    // top() gives a widget's upper edge in the view's coordinates, and under() the chips' lower
    // edge plus a gap of 8. Both measure anew at each call, so QTRY_COMPARE can retry until the
    // layout has settled.
    const auto top = [&view](const QWidget *widget) { return widget->mapTo(&view, QPoint()).y(); };
    const auto under = [&] { return top(view.chips()) + view.chips()->height() + 8; };
    QTRY_VERIFY(view.state().ready());
    QCOMPARE(view.showing(), QStringLiteral("hint"));
    QTRY_COMPARE(top(view.hint()), under() + 32);

    view.state().setCorpus(annCorpus(world.now), false);
    sheet.type("sync");
    timeline.advance(SearchState::waitMs);
    view.state().waitForRefreshes();
    QCOMPARE(view.showing(), QStringLiteral("results"));
    QTRY_COMPARE(top(view.results()), under());
    const QList<SearchDayHeader *> headers = view.results()->headers();
    QVERIFY(!headers.isEmpty());
    // A hidden hint or progress mark that kept its height could push the first header further down
    // than this.
    QTRY_VERIFY(top(headers.first()) - under() < 24);

    sheet.type("zzz");
    timeline.advance(SearchState::waitMs);
    view.state().waitForRefreshes();
    QCOMPARE(view.showing(), QStringLiteral("noResults"));
    QTRY_COMPARE(top(view.noResults()), under());
}

void tst_SearchView::oneUseAndOnePickPerTap()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    sheet.view.state().setCorpus(annCorpus(world.now), false);
    sheet.type("sync");
    timeline.advance(SearchState::waitMs);
    sheet.view.state().waitForRefreshes();
    const QStringList before = Usage::recorded();
    // Row 1 is p1, because the five events are on successive days and the earliest comes first.
    SearchResultRow *row = sheet.view.results()->rows().at(1);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(sheet.picked, QStringList{QStringLiteral("p1")});
    QCOMPARE(Usage::recorded().mid(before.size()), QStringList{QStringLiteral("search.result")});
    // The tap only reports the pick; the sheet does not close itself over it.
    QVERIFY(sheet.view.isVisible());
}

void tst_SearchView::resultForAnOldQueryNeverLands()
{
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchState state;
    state.setCorpus(annCorpus(world.now), false);
    state.waitForRefreshes();
    // setQuery() alone would wait for the timeline; refresh() starts the work at once, so an
    // outcome for "sync" is on its way when the query changes.
    state.setQuery(QStringLiteral("sync"));
    state.refresh(); // computes for "sync" on a worker
    state.setQuery(QStringLiteral("zzz"));
    state.waitForRefreshes();
    // The outcome for "sync" arrives when the query is already "zzz" and is thrown away; if it
    // were kept, five days would appear under the wrong query.
    QVERIFY(state.outcomesDropped() >= 1);
    QVERIFY(state.days().isEmpty());
    timeline.advance(SearchState::waitMs);
    state.waitForRefreshes();
    QVERIFY(state.days().isEmpty());
    QCOMPARE(state.counts().value(SearchScope::all), 0);
}

void tst_SearchView::noResultsOnlyOnceTheSearchHasEnded_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::addRow("a search that finds events") << "sync" << true;
    QTest::addRow("a search that ends empty") << "zzz" << false;
}

// While the search for a query runs, with nothing found yet to show, the sheet shows its progress mark
// and no "No Results"; once the search has ended it shows what it found, or says that nothing matches.
void tst_SearchView::noResultsOnlyOnceTheSearchHasEnded()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    HomeWorld world;
    ShellDelay::Timeline timeline;
    SearchSheet sheet(world);
    SearchView &view = sheet.view;
    view.state().setCorpus(annCorpus(world.now), false);
    view.state().waitForRefreshes();
    QCOMPARE(view.showing(), QStringLiteral("hint"));

    // What is wrong with the sheet while a search runs, empty when nothing is.
    const auto whileSearching = [&view] {
        // Collects what is wrong as text and uses no QTest macro, since QVERIFY and QCOMPARE leave
        // the enclosing function with a bare return, which a lambda that returns a string cannot
        // do.
        QStringList wrong;
        if (view.showing() != QLatin1String("progress")) wrong.append(view.showing() + " shown");
        if (!view.progress()->isVisibleTo(&view)) wrong.append(QStringLiteral("no progress mark"));
        if (view.noResults()->isVisibleTo(&view)) wrong.append(QStringLiteral("\"No Results\" shown"));
        if (view.progress()->accessibleName() != QLatin1String("Searching"))
            wrong.append(QStringLiteral("the mark named ") + view.progress()->accessibleName());
        // No count says how many were found before the search has ended.
        if (view.chips()->chip(SearchScope::all)->count())
            wrong.append(QStringLiteral("a count of %1").arg(*view.chips()->chip(SearchScope::all)->count()));
        if (view.chips()->chip(SearchScope::all)->accessibleName() != QLatin1String("All"))
            wrong.append(QStringLiteral("the chip named ") +
                         view.chips()->chip(SearchScope::all)->accessibleName());
        return wrong.join(QStringLiteral(", "));
    };
    sheet.type(query);
    QString wrong = whileSearching();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("while the typing's wait runs: ") + wrong));
    // The wait is over: the search runs on a worker, and its outcome lands on a later turn.
    timeline.advance(SearchState::waitMs);
    // One refresh came from setCorpus() and one from the wait that has just ended. Its outcome
    // needs a later turn or waitForRefreshes(), and neither comes before the next check, so the
    // sheet is caught in mid-search.
    QCOMPARE(view.state().refreshesStarted(), 2);
    wrong = whileSearching();
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("while the search runs: ") + wrong));
    view.state().waitForRefreshes();
    QVERIFY(!view.progress()->isVisibleTo(&view));
    QCOMPARE(view.chips()->chip(SearchScope::all)->count(), std::optional<int>(found ? 5 : 0));
    if (found) {
        QCOMPARE(view.showing(), QStringLiteral("results"));
        QVERIFY(view.results()->isVisibleTo(&view));
        QVERIFY(!view.noResults()->isVisibleTo(&view));
    } else {
        QCOMPARE(view.showing(), QStringLiteral("noResults"));
        QVERIFY(view.noResults()->isVisibleTo(&view));
        QCOMPARE(view.noResults()->sentence(),
                 QString::fromUtf8("Nothing in any event matches “%1”.").arg(query));
    }

    // A change of scope searches again: what is shown stays until that search has ended.
    view.state().pickScope(SearchScope::place);
    // Results found before stay in place while the new scope is searched, but an empty answer
    // gives way to the progress mark, since it held for the old scope only.
    QCOMPARE(view.showing(), found ? QStringLiteral("results") : QStringLiteral("progress"));
    QVERIFY(!view.noResults()->isVisibleTo(&view));
    timeline.advance(SearchState::waitMs);
    view.state().waitForRefreshes();
    // No place holds "sync" or "zzz".
    QCOMPARE(view.showing(), QStringLiteral("noResults"));
    QVERIFY(view.noResults()->isVisibleTo(&view));
}

// The sheet opened on a text (the bar's "See all results") over calendar files: the year of events
// arrives from the store on a later turn, and the first search for the text starts at once; until it
// has ended the sheet never says nothing was found.
void tst_SearchView::noResultsNeverBeforeTheFirstSearchOfTheInitialText()
{
    HomeWorld world;
    const QDateTime start = world.now.addDays(3);
    world.write(test::HomeEvent(QStringLiteral("half"), QStringLiteral("Half-hour check"), start,
                                start.addSecs(1800)));
    world.makeStore();
    ShellDelay::Timeline timeline;
    SearchView view(*world.store, QStringLiteral("Half-hour check"), {});
    // What the sheet shows at every change of its state, seen after the sheet has followed it.
    QStringList shown;
    bool noResultsSeen = false;
    const auto note = [&] {
        shown.append(view.showing());
        noResultsSeen = noResultsSeen || view.noResults()->isVisibleTo(&view);
    };
    // Slots run in the order they were connected, so note, added after the constructor, runs
    // behind whatever the view connected there to the same signals.
    for (auto changed : {&SearchState::readyChanged, &SearchState::resultsChanged})
        connect(&view.state(), changed, &view, note);
    view.resize(SearchView::preferredSize);
    view.show();
    QVERIFY(!view.state().ready());
    QCOMPARE(view.showing(), QStringLiteral("progress"));
    // The same mark has two names: "Loading events" until the corpus is ready, "Searching" while a
    // query runs.
    QCOMPARE(view.progress()->accessibleName(), QStringLiteral("Loading events"));
    QTRY_VERIFY(view.state().ready());
    // The timeline is never advanced in this test, so the first search has to start without the
    // typing's wait.
    view.state().waitForRefreshes();
    QCOMPARE(view.showing(), QStringLiteral("results"));
    QCOMPARE(view.results()->rows().size(), 1);
    QCOMPARE(shown.last(), QStringLiteral("results"));
    // The final state alone would not do: a "No Results" that showed for a moment at one of the
    // signals is caught by the notes taken along the way.
    QVERIFY2(!shown.contains(QStringLiteral("noResults")) && !noResultsSeen, qPrintable(shown.join(' ')));
}

void tst_SearchView::doneClosesTheSheet()
{
    HomeWorld world;
    CalendarStore &store = world.makeStore(14, 75, false);
    QWidget window;
    window.resize(900, 800);
    // present() puts the view into the window's host, so the host has to exist first. It is a
    // child of the window and is deleted with it.
    auto *host = new SheetHost(&window);
    window.show();
    SearchView *view = SearchView::present(&window, store, {}, {});
    QVERIFY(view);
    QCOMPARE(host->count(), 1);
    QCOMPARE(view->size(), SearchView::preferredSize);
    view->doneButton()->click();
    QCOMPARE(host->count(), 0);
}

QTEST_MAIN(tst_SearchView)
#include "tst_SearchView.moc"
