/*
 * Shows the duplicates card in a small host window and checks what a person would see and could do
 * there. Occurrences go into a Duplicates finder through scan(), the card shows the pairs of that
 * finder, and a click or key press on a row changes the finder, after which the card brings its
 * rows and header up to date. Animations and the clock are under the tests' control: init() sets
 * them up before each test and cleanup() takes them back. A change can be measured once
 * Host::settle() has run the springs to their end and let the layout catch up.
 */
#include "DuplicateFixtures.h"
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/rules/CombineIdentical.h"
#include "calendar/rules/HiddenEvents.h"
#include "calendar/shell/DuplicatesWiring.h"
#include "calendar/shell/Notice.h"
#include "calendar/understanding/DuplicateRow.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesButton.h"
#include "calendar/understanding/DuplicatesCard.h"
#include "calendar/understanding/DuplicatesHeader.h"
#include "calendar/understanding/DuplicatesMark.h"
#include "platform/Defaults.h"
#include "platform/MotionPreference.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;

namespace {
// A pair the web service suggested: two look-alikes the rules are unsure of, all day two days after
// the meeting day.
QList<Occurrence> modelPair()
{
    // The titles share one word of three, which the rules rate as unsure, so a test that wants
    // this pair offered stores a verdict for "m1|m2" before it scans. Both titles are 13
    // characters long and the copies are otherwise built alike, so neither is richer and the first
    // one, on Home, is kept.
    Occurrence a = dupe(QStringLiteral("m1"), QStringLiteral("Roadmap alpha"), at(0, 0, 0, 2),
                        at(23, 59, 59, 2), QStringLiteral("home"));
    a.isAllDay = true;
    a.calendarTitle = QStringLiteral("Home");
    Occurrence b =
        dupe(QStringLiteral("m2"), QStringLiteral("Roadmap gamma"), at(0, 0, 0, 2), at(23, 59, 59, 2));
    b.isAllDay = true;
    return {a, b};
}

// `count` copies of one invitation at 10:00 on the meeting day, each with an event id of its own.
QList<Occurrence> cardCopies(int count)
{
    // Apart from the id the copies are exactly alike, so CombineIdentical folds them into one when
    // it is on. The ids must differ, because two occurrences with one id are not taken for a pair.
    QList<Occurrence> out;
    for (int n = 0; n < count; ++n)
        out << dupe(QStringLiteral("copy-%1").arg(n), QStringLiteral("Weekly sync with the Lisbon office"),
                    at(10), at(10, 30));
    return out;
}

// `count` copies of one design review at 10:00 on the meeting day as a tool numbers them when it makes
// them: no two are exact copies, so folding identical events leaves them all, yet the rules are sure of
// each beside its neighbours (the same time and the same meeting link).
QList<Occurrence> numberedCopies(int count)
{
    QList<Occurrence> out;
    for (int n = 0; n < count; ++n) {
        Occurrence copy = dupe(QStringLiteral("numbered-%1").arg(n),
                               QStringLiteral("Design review %1").arg(n), at(10), at(11));
        copy.location = QStringLiteral("https://meet.example.com/abc-defg-hij");
        out << copy;
    }
    return out;
}

// `count` copies each of two meetings of the meeting day, a budget review at 15:00 beside the sync.
QList<Occurrence> twoMeetingsCopied(int count)
{
    // Five hours lie between the two meetings, so no copy of one can pair with a copy of the
    // other, and the finder sees two separate groups.
    QList<Occurrence> out = cardCopies(count);
    for (int n = 0; n < count; ++n)
        out << dupe(QStringLiteral("budget-%1").arg(n), QStringLiteral("Quarterly budget review"), at(15),
                    at(16));
    return out;
}

// A host column of the given width: the card on top, a fixed block under it, as the agenda or the
// sidebar holds it.
struct Host
{
    // The window is built and shown at once, so a finder that has already scanned gives the card
    // its pairs from the start. The card also follows later scans of the same finder; the tests
    // declare the finder before the host, so that it is destroyed after the card.
    Host(bool folds, Duplicates &finder, int width, bool dark = false)
    {
        window.setPalette(test::themedPalette(dark));
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        card = new DuplicatesCard(folds, finder, &window);
        column->addWidget(card);
        below = new QWidget(&window);
        below->setFixedHeight(40);
        column->addWidget(below);
        // The stretch takes the spare height of the 900-pixel window. Without it the layout could
        // spread the widgets, and below->y() would no longer measure the room the card takes.
        column->addStretch(1);
        window.setFixedWidth(width);
        window.resize(width, 900);
        window.show();
        settle();
    }
    // The order matters. The springs first reach their end values, the pending events then tell
    // the layout about the new size, activate() applies it at once, and the last round delivers
    // the events which that causes. Measuring earlier could read a height from halfway.
    void settle()
    {
        Spring::stepUntilIdle();
        QCoreApplication::processEvents();
        window.layout()->activate();
        QCoreApplication::processEvents();
    }
    QWidget window;
    // Both widgets are children of window, which deletes them; the pointers here own nothing.
    DuplicatesCard *card = nullptr;
    QWidget *below = nullptr;
};

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Every label shows all of its text: as high as its width needs.
void checkNothingCut(QWidget *root)
{
    // Only word-wrapped labels are checked, as their height depends on their width. A label must
    // lie whole inside root, so one scrolled out of view would fail; boundedCardScrollsItsPairs()
    // therefore calls this after lifting its bound. A failed check leaves this helper and not the
    // calling test, which goes on with the failure recorded.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || !label->wordWrap()) continue;
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        const QRect inRoot(label->mapTo(root, QPoint(0, 0)), label->size());
        QVERIFY2(root->rect().contains(inRoot), qPrintable(label->text()));
    }
}
} // namespace

// The duplicates card offscreen: its texts, rows, buttons and marks for each count of pairs, folding,
// more and fewer, the actions, the tap area of its header, and pictures in light and dark.
class tst_DuplicatesCard : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. The zone is put into the environment and read again with
    // tzset(), so that local times agree with the fixtures' Berlin times on any machine. The US
    // English locale fixes the wording of times and dates and the comma in "2,000".
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Notice::setAnnouncer([](const QString &) {});
    }
    // The clock stands still at the scan time, one day before the meeting day, which is why pairs
    // on the meeting day read "Tomorrow". The motion override is on here;
    // heightFollowsWithASpring() turns it off, because it has to catch the card on its way between
    // two heights.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        MotionPreference::setOverrideForTests(true);
        m_stepped = std::make_unique<Spring::Stepped>();
        DuplicatesWiring::install();
        Clock::setForTests([] { return test::scanTime(); });
    }
    void cleanup()
    {
        Clock::setForTests({});
        m_stepped.reset();
        MotionPreference::setOverrideForTests(std::nullopt);
        // pictures() ends with the midnight theme active. The theme is not part of the objects
        // released here, so it has to be put back for whatever test comes next.
        TesselTheme::activate(QStringLiteral("classic"));
        m_home.reset();
    }

    void noPairsTakeNoRoom();
    void onePairPlain();
    void foldableHeader_data();
    void foldableHeader();
    void fivePairsShowTwoThenAll_data();
    void fivePairsShowTwoThenAll();
    void expandedSurvivesFewerPairs();
    void copiesCountAsOneEvent_data();
    void copiesCountAsOneEvent();
    void saysHowManyTimes_data();
    void saysHowManyTimes();
    void foldingCopiesOneByOne();
    void sparklesOnlyForTheModelsPairs();
    void when_data();
    void when();
    void showOnceRemovesTheRowAndOffersUndo();
    void keepBothRemovesTheRowQuietly();
    void headerTapAreaReachesElevenPoints_data();
    void headerTapAreaReachesElevenPoints();
    void heightFollowsWithASpring();
    void boundedCardScrollsItsPairs();
    void pictures();

private:
    // Both are made anew for each test and released in cleanup(), the home last.
    // foldingCopiesOneByOne() relies on a fresh start: it expects exactly three hidden events
    // after hiding three.
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<Spring::Stepped> m_stepped;
};

// The block under the card sits at 0 for both kinds of card, so an empty card leaves neither
// margins nor a gap behind.
void tst_DuplicatesCard::noPairsTakeNoRoom()
{
    Duplicates finder;
    for (const bool folds : {false, true}) {
        Host host(folds, finder, 300);
        QVERIFY(host.card->isHidden());
        QCOMPARE(host.below->y(), 0);
        QCOMPARE(host.card->heightForWidth(300), 0);
    }
}

void tst_DuplicatesCard::onePairPlain()
{
    Duplicates finder;
    finder.scan(test::lookAlikePairs(1), test::scanTime());
    Host host(false, finder, 560);
    DuplicatesCard *card = host.card;
    QVERIFY(card->isVisible());
    QCOMPARE(card->headerText(), QStringLiteral("This looks like one event"));
    QVERIFY(!card->foldingHeader());
    QCOMPARE(card->rows().size(), 1);
    QVERIFY(!card->moreButton());
    const DuplicateRow *row = card->rows().constFirst();
    // The texts come in reading order: when the pair takes place, then title and details of each
    // copy, and last which copy Show once keeps.
    QCOMPARE(row->texts(), (QStringList{"Tomorrow, 2 to 6 PM", "Atlas Review Meeting", "2 to 6 PM · Work",
                                        "Atlas Review Forum: November 2026 Meeting", "2 to 6 PM · Home",
                                        "Show once keeps the copy on Work."}));
    QCOMPARE(row->showOnceButton()->text(), QStringLiteral("Show once"));
    // The description names the calendar of the copy that goes, while the last line of the row
    // names the calendar of the one that stays.
    QCOMPARE(row->showOnceButton()->accessibleDescription(),
             QStringLiteral("Hides the copy from Home on this device"));
    QCOMPARE(row->keepBothButton()->text(), QStringLiteral("Keep both"));
    QVERIFY(!row->sparkles());
    // Padded 4 above and below in the agenda, 10 inside the card; the card below its host's top.
    QCOMPARE(card->hostMargins(), QMargins(0, 4, 0, 4));
    // Without a QLayout the card has to place its children and report its height by itself, so
    // these checks go by cardRect() and mapped positions.
    QCOMPARE(card->layout(), nullptr);
    QCOMPARE(card->cardRect().top(), 4);
    QCOMPARE(host.below->y(), card->height());
    // The first row lies deeper than the padding alone, because the header stands between it and
    // the card's top edge.
    QVERIFY(card->rows().constFirst()->mapTo(card, QPoint()).y() >
            card->cardRect().top() + DuplicatesCard::padShown);
    checkNothingCut(&host.window);
}

void tst_DuplicatesCard::foldableHeader_data()
{
    QTest::addColumn<int>("pairs");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    // Closed, the header keeps to one line and there are no row widgets at all. Opened, it may
    // take two lines and uses the wording of the plain card. The accessible name tells what a
    // press will do, so it changes with the state as well.
    QTest::addRow("two, closed") << 2 << false << "2 events shown twice"
                                 << "Show the events shown twice" << 1 << 0;
    QTest::addRow("one, closed") << 1 << false << "One event shown twice"
                                 << "Show the event shown twice" << 1 << 0;
    QTest::addRow("two, open") << 2 << true << "These look like 2 events, each shown twice"
                               << "Fold the duplicate events" << 2 << 2;
    QTest::addRow("one, open") << 1 << true << "This looks like one event"
                               << "Fold the duplicate events" << 2 << 1;
}

void tst_DuplicatesCard::foldableHeader()
{
    QFETCH(int, pairs);
    QFETCH(bool, open);
    QFETCH(QString, title);
    QFETCH(QString, accessible);
    QFETCH(int, lines);
    QFETCH(int, rows);
    Duplicates finder;
    finder.scan(test::lookAlikePairs(pairs), test::scanTime());
    Host host(true, finder, 300);
    DuplicatesCard *card = host.card;
    // A foldable card starts closed even when the finder already has pairs for it.
    QVERIFY(!card->isOpen());
    if (open) {
        click(card->foldingHeader());
        host.settle();
    }
    DuplicatesHeader *header = card->foldingHeader();
    QCOMPARE(header->text(), title);
    QCOMPARE(header->accessibleName(), accessible);
    QCOMPARE(header->maxLines(), lines);
    QCOMPARE(header->open(), open);
    QCOMPARE(card->rows().size(), rows);
    QVERIFY(header->height() >= DuplicatesHeader::minHeight);
    QCOMPARE(card->hostMargins(), QMargins(12, 8, 12, 0));
    // Closed: 4 above and below the header inside the card; open: 10.
    const int pad = open ? DuplicatesCard::padShown : DuplicatesCard::padClosed;
    QCOMPARE(header->mapTo(card, QPoint()).y(), card->cardRect().top() + pad);
    // QRect::bottom() is top + height - 1, the last row inside the rectangle, so 1 is added to get
    // the edge. Closed, nothing follows the header, and the padding under it equals the padding
    // above.
    if (!open)
        QCOMPARE(card->cardRect().bottom() + 1, header->mapTo(card, QPoint()).y() + header->height() + pad);
    QCOMPARE(header->shownLines().size() <= lines, true);
    checkNothingCut(&host.window);
}

void tst_DuplicatesCard::fivePairsShowTwoThenAll_data()
{
    QTest::addColumn<bool>("folds");
    QTest::addRow("plain") << false;
    QTest::addRow("foldable, opened") << true;
}

// Two pairs are shown at first and the button counts the rest, 5 - 2 = 3. The foldable card has to
// be opened before it has rows; from there on both kinds must behave alike.
void tst_DuplicatesCard::fivePairsShowTwoThenAll()
{
    QFETCH(bool, folds);
    Duplicates finder;
    finder.scan(test::lookAlikePairs(5), test::scanTime());
    Host host(folds, finder, folds ? 300 : 560);
    DuplicatesCard *card = host.card;
    if (folds) {
        click(card->foldingHeader());
        host.settle();
    }
    QCOMPARE(card->headerText(), QStringLiteral("These look like 5 events, each shown twice"));
    QCOMPARE(card->rows().size(), 2);
    QCOMPARE(card->moreButton()->text(), QStringLiteral("Show 3 more"));
    click(card->moreButton());
    host.settle();
    QCOMPARE(card->rows().size(), 5);
    QCOMPARE(card->moreButton()->text(), QStringLiteral("Show fewer"));
    QCOMPARE(host.below->y(), card->height());
    checkNothingCut(&host.window);
    click(card->moreButton());
    host.settle();
    QCOMPARE(card->rows().size(), 2);
}

// Being expanded is a state of the card and not of the pairs it had. With two pairs there is
// nothing more to show and the button goes, but the choice is remembered, so four pairs later
// appear in full instead of as two and a button for the rest.
void tst_DuplicatesCard::expandedSurvivesFewerPairs()
{
    Duplicates finder;
    finder.scan(test::lookAlikePairs(5), test::scanTime());
    Host host(false, finder, 560);
    click(host.card->moreButton());
    host.settle();
    finder.scan(test::lookAlikePairs(2), test::scanTime());
    host.settle();
    QVERIFY(!host.card->moreButton());
    QVERIFY(host.card->expanded());
    finder.scan(test::lookAlikePairs(4), test::scanTime());
    host.settle();
    QCOMPARE(host.card->rows().size(), 4);
    QCOMPARE(host.card->moreButton()->text(), QStringLiteral("Show fewer"));
}

void tst_DuplicatesCard::copiesCountAsOneEvent_data()
{
    QTest::addColumn<QList<Occurrence>>("occurrences");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("afterShowOnce");
    // The first copy is paired with each of the others, so 300 copies make 299 pairs, of which two
    // show and 297 are left. The header counts the event and its copies, not the pairs.
    QTest::addRow("300 copies of one event") << cardCopies(300) << "This looks like one event shown 300 times"
                                             << "One event shown 300 times"
                                             << "Show the event shown 300 times"
                                             << "Show 297 more"
                                             << "This looks like one event shown 299 times";
    // 299 pairs of copies and 2 look-alike pairs make 301, and 299 remain behind the button. The
    // header adds 300 + 2 x 2 = 304, and says "in all" because the three events are not shown
    // equally often.
    QTest::addRow("300 copies beside two look-alike pairs")
        << cardCopies(300) + test::lookAlikePairs(2) << "These look like 3 events, shown 304 times in all"
        << "3 events shown 304 times in all"
        << "Show the events shown 304 times in all"
        << "Show 299 more"
        << "These look like 3 events, shown 303 times in all";
    // Every event here has two copies, so the header can say "each". The copies at 10:00 come
    // before the look-alikes of the afternoon, so Show once on the first row settles that event
    // and leaves two.
    QTest::addRow("two look-alike pairs and one copy")
        << cardCopies(2) + test::lookAlikePairs(2) << "These look like 3 events, each shown twice"
        << "3 events shown twice"
        << "Show the events shown twice"
        << "Show 1 more"
        << "These look like 2 events, each shown twice";
}

void tst_DuplicatesCard::copiesCountAsOneEvent()
{
    QFETCH(QList<Occurrence>, occurrences);
    QFETCH(QString, open);
    QFETCH(QString, closed);
    QFETCH(QString, label);
    QFETCH(QString, more);
    QFETCH(QString, afterShowOnce);
    Duplicates finder;
    finder.scan(occurrences, test::scanTime());
    // The folding and the plain card share one finder, so the closed and the open wording are read
    // from the same pairs.
    Host folding(true, finder, 300);
    QCOMPARE(folding.card->headerText(), closed);
    QCOMPARE(folding.card->foldingHeader()->accessibleName(), label);
    Host plain(false, finder, 560);
    QCOMPARE(plain.card->headerText(), open);
    QCOMPARE(plain.card->rows().size(), 2);
    QCOMPARE(plain.card->moreButton()->text(), more);
    // The first row is the first copy and another: Show once hides that one, and the card counts again.
    const qsizetype pairs = finder.pairs().size();
    click(plain.card->rows().constFirst()->showOnceButton());
    plain.settle();
    // One press takes away one pair, however many copies there are. If hiding a copy also ended
    // the pairs of the other copies, the count in the header would fall by more than one.
    QCOMPARE(finder.pairs().size(), pairs - 1);
    QCOMPARE(plain.card->headerText(), afterShowOnce);
}

void tst_DuplicatesCard::saysHowManyTimes_data()
{
    QTest::addColumn<QList<Occurrence>>("occurrences");
    QTest::addColumn<bool>("combining"); // identical events folded into one before the finder sees them
    QTest::addColumn<QString>("open");   // empty: no card
    QTest::addColumn<QString>("closed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("more"); // empty: no more-or-fewer button
    QTest::addRow("2 copies, combining off") << cardCopies(2) << false << "This looks like one event"
                                             << "One event shown twice"
                                             << "Show the event shown twice"
                                             << "";
    // Identical copies are folded before the scan, so the finder gets a single event and has
    // nothing to pair. The empty texts tell the test to expect both cards hidden.
    QTest::addRow("2 copies, combining on: one event left, no card") << cardCopies(2) << true << ""
                                                                     << ""
                                                                     << ""
                                                                     << "";
    QTest::addRow("2 numbered copies, combining on")
        << numberedCopies(2) << true << "This looks like one event"
        << "One event shown twice"
        << "Show the event shown twice"
        << "";
    QTest::addRow("300 copies, combining off")
        << cardCopies(300) << false << "This looks like one event shown 300 times"
        << "One event shown 300 times"
        << "Show the event shown 300 times"
        << "Show 297 more";
    QTest::addRow("300 numbered copies, combining on")
        << numberedCopies(300) << true << "This looks like one event shown 300 times"
        << "One event shown 300 times"
        << "Show the event shown 300 times"
        << "Show 297 more";
    // 2,000 copies make 1,999 pairs, and two of them show, which leaves 1,997. The number on the
    // button is grouped with a comma just as in the header.
    QTest::addRow("2,000 copies, combining off")
        << cardCopies(2000) << false << "This looks like one event shown 2,000 times"
        << "One event shown 2,000 times"
        << "Show the event shown 2,000 times"
        << "Show 1,997 more";
    QTest::addRow("2,000 numbered copies, combining on")
        << numberedCopies(2000) << true << "This looks like one event shown 2,000 times"
        << "One event shown 2,000 times"
        << "Show the event shown 2,000 times"
        << "Show 1,997 more";
    // The copies give 1,999 pairs and the look-alikes 9 more, 2,008 together, so 2,006 are left
    // after the two shown. The header counts 1 + 9 = 10 events and 2,000 + 9 x 2 = 2,018 showings.
    QTest::addRow("2,000 copies beside nine look-alike pairs, combining off")
        << cardCopies(2000) + test::lookAlikePairs(9) << false
        << "These look like 10 events, shown 2,018 times in all"
        << "10 events shown 2,018 times in all"
        << "Show the events shown 2,018 times in all"
        << "Show 2,006 more";
    QTest::addRow("2,000 numbered copies beside nine look-alike pairs, combining on")
        << numberedCopies(2000) + test::lookAlikePairs(9) << true
        << "These look like 10 events, shown 2,018 times in all"
        << "10 events shown 2,018 times in all"
        << "Show the events shown 2,018 times in all"
        << "Show 2,006 more";
    // Three copies of a meeting make two pairs, so there are four pairs and two stay behind the
    // button. Both events appear three times, which allows "each" in place of a sum.
    QTest::addRow("two meetings, three copies of each")
        << twoMeetingsCopied(3) << false << "These look like 2 events, each shown 3 times"
        << "2 events shown 3 times"
        << "Show the events shown 3 times"
        << "Show 2 more";
    QTest::addRow("three look-alike pairs")
        << test::lookAlikePairs(3) << true << "These look like 3 events, each shown twice"
        << "3 events shown twice"
        << "Show the events shown twice"
        << "Show 1 more";
}

void tst_DuplicatesCard::saysHowManyTimes()
{
    QFETCH(QList<Occurrence>, occurrences);
    QFETCH(bool, combining);
    QFETCH(QString, open);
    QFETCH(QString, closed);
    QFETCH(QString, label);
    QFETCH(QString, more);
    // The setting has to be stored before apply() runs, and apply() comes before scan(), so the
    // finder sees only what folding has left.
    Defaults::standard().setValue(CombineIdentical::key(), combining);
    Duplicates finder;
    finder.scan(CombineIdentical::apply(occurrences), test::scanTime());
    Host folding(true, finder, 300);
    Host plain(false, finder, 560);
    // With the card hidden there are no texts to compare, so these rows end here.
    if (open.isEmpty()) {
        QVERIFY(finder.pairs().isEmpty());
        QVERIFY(folding.card->isHidden());
        QVERIFY(plain.card->isHidden());
        return;
    }
    QCOMPARE(folding.card->headerText(), closed);
    QCOMPARE(folding.card->foldingHeader()->accessibleName(), label);
    QCOMPARE(plain.card->headerText(), open);
    // moreButton() is null when no pair is left over, and the empty string stands for that in the
    // table.
    QCOMPARE(plain.card->moreButton() ? plain.card->moreButton()->text() : QString(), more);
    // Opened, the sidebar's card says what the plain one does.
    folding.card->toggleOpen();
    folding.settle();
    QCOMPARE(folding.card->headerText(), open);
}

// 300 copies listed whole: Show once from the keyboard (Space, Return, Enter) folds one copy after
// another, the keyboard staying on Show once, and the rows of the copies still offered stay the rows the
// person has in view.
void tst_DuplicatesCard::foldingCopiesOneByOne()
{
    Duplicates finder;
    finder.scan(cardCopies(300), test::scanTime());
    Host host(false, finder, 560);
    host.window.activateWindow();
    // Keyboard focus needs an active window, and activation arrives some time after it is asked
    // for, so the test waits before it moves the focus.
    QVERIFY(QTest::qWaitForWindowActive(&host.window, tessel::test::mustComeMs));
    click(host.card->moreButton());
    host.settle();
    QCOMPARE(host.card->rows().size(), 299);
    for (int fold = 0; fold < 3; ++fold) {
        const QList<DuplicateRow *> shown = host.card->rows();
        // A QPointer turns null when its row is deleted. A plain pointer could happen to equal a
        // new row built at the same address, and the comparison below would then pass for a list
        // that had been rebuilt.
        QList<QPointer<DuplicateRow>> before;
        for (DuplicateRow *row : shown)
            before << row;
        DuplicatesButton *showOnce = shown.constFirst()->showOnceButton();
        // As Tab brings it there (the window's activation may have put a focus there already).
        host.below->setFocus(Qt::OtherFocusReason);
        // The reason is passed on because keyboardFocused() is about focus that came from the
        // keyboard. Setting the focus on a widget that already has it sends no new event, hence
        // the step over the block below.
        showOnce->setFocus(Qt::TabFocusReason);
        QVERIFY(showOnce->keyboardFocused());
        QTest::keyClick(showOnce, std::array{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}[size_t(fold)]);
        host.settle();
        // In the first round 299 pairs become 298 while 299 copies remain, and the first row now
        // offers to drop copy-2, since copy-1 has gone. The third round ends with 296 pairs, 297
        // copies and copy-4.
        QCOMPARE(finder.pairs().size(), 298 - fold);
        QCOMPARE(host.card->headerText(),
                 QStringLiteral("This looks like one event shown %1 times").arg(299 - fold));
        const QList<DuplicateRow *> rows = host.card->rows();
        QCOMPARE(rows.size(), 298 - fold);
        // Row i must be the very widget that was row i + 1 before the press. Equal texts would not
        // be enough, as a rebuilt list has those too.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i], before[i + 1].data());
        QCOMPARE(rows.constFirst()->pair().drop.eventID, QStringLiteral("copy-%1").arg(fold + 2));
        // The button just pressed has gone with its row, so the focus has to be handed on to the
        // next Show once, or the person could not go on with the same key.
        QVERIFY(rows.constFirst()->showOnceButton()->keyboardFocused());
    }
    QCOMPARE(HiddenEvents::all().size(), 3);
    // Tab goes through the rows in their order, and on to the more button after the last.
    const QList<DuplicateRow *> rows = host.card->rows();
    // Keep both is the last control of a row, so Tab from it shows which row comes next after
    // three rows have been taken away.
    rows.constFirst()->keepBothButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rows.at(1)->showOnceButton());
    rows.constLast()->keepBothButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), host.card->moreButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), rows.constLast()->keepBothButton());
}

void tst_DuplicatesCard::sparklesOnlyForTheModelsPairs()
{
    // The verdict is stored before the scan, under the two ids sorted and joined as
    // Duplicates::key() does it. With "suggested" the unsure pair is offered and counts as the
    // model's.
    Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey),
                                  QVariantMap{{"m1|m2", "suggested"}});
    Duplicates finder;
    finder.scan(test::lookAlikePairs(1) + modelPair(), test::scanTime());
    Host host(false, finder, 560);
    const QList<DuplicateRow *> rows = host.card->rows();
    QCOMPARE(rows.size(), 2);
    // The look-alike pair lies two days before the model's pair, so it takes the first row.
    QVERIFY(!rows[0]->pair().byModel);
    QVERIFY(!rows[0]->sparkles());
    QVERIFY(rows[1]->pair().byModel);
    // All-day copies show no hours, neither in the heading nor beside the calendar. A day that is
    // neither yesterday, today nor tomorrow gets its weekday and date.
    QCOMPARE(rows[1]->texts(),
             (QStringList{"Sunday, Nov 29", "Roadmap alpha", "All day · Home", "Roadmap gamma",
                          "All day · Work", "Show once keeps the copy on Home."}));
    DuplicatesMark *sparkles = rows[1]->sparkles();
    QVERIFY(sparkles);
    QCOMPARE(sparkles->toolTip(), QStringLiteral("Found by Tessel Calendar's AI"));
    QCOMPARE(sparkles->accessibleName(), QStringLiteral("Found by Tessel Calendar's AI"));
    // Asked through the accessible interface as well, because that is where a screen reader gets
    // the name.
    QCOMPARE(QAccessible::queryAccessibleInterface(sparkles)->text(QAccessible::Name),
             QStringLiteral("Found by Tessel Calendar's AI"));
}

void tst_DuplicatesCard::when_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("expected");
    const QDateTime today = test::scanTime();
    // The offsets count from the meeting day, the wording from the scan one day earlier: -1 is
    // today, 0 tomorrow and -2 yesterday. AM or PM is written once when both ends share it, as in
    // "2 to 3:30 PM", and twice when they differ.
    QTest::addRow("today") << at(14, 0, 0, -1) << at(15, 30, 0, -1) << false << "Today, 2 to 3:30 PM";
    QTest::addRow("tomorrow") << at(9) << at(9, 15) << false << "Tomorrow, 9 to 9:15 AM";
    // The end falls on the next date, so it carries its own weekday; "11 PM to 1 AM" alone would
    // leave the day open.
    QTest::addRow("yesterday") << at(23, 0, 0, -2) << at(1, 0, 0, -1) << false
                               << "Yesterday, 11 PM to Thu 1 AM";
    QTest::addRow("another day") << at(11, 0, 0, 3) << at(13, 0, 0, 3) << false
                                 << "Monday, Nov 30, 11 AM to 1 PM";
    QTest::addRow("all day, tomorrow") << at(0) << at(23, 59, 59) << true << "Tomorrow";
    QTest::addRow("all day, another day")
        << at(0, 0, 0, 5) << at(23, 59, 59, 5) << true << "Wednesday, Dec 2";
    Q_UNUSED(today);
}

void tst_DuplicatesCard::when()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(bool, allDay);
    QFETCH(QString, expected);
    Occurrence o = dupe(QStringLiteral("w"), QStringLiteral("x"), start, end);
    o.isAllDay = allDay;
    QCOMPARE(DuplicatesCard::when(o, test::scanTime()), expected);
}

void tst_DuplicatesCard::showOnceRemovesTheRowAndOffersUndo()
{
    Duplicates finder;
    finder.scan(test::lookAlikePairs(2), test::scanTime());
    Host host(false, finder, 560);
    click(host.card->rows().constFirst()->showOnceButton());
    host.settle();
    QCOMPARE(host.card->rows().size(), 1);
    QCOMPARE(host.card->headerText(), QStringLiteral("This looks like one event"));
    // The notice uses the title of the copy that stays, not that of the hidden one.
    QCOMPARE(Notice::shared().text(),
             std::optional<QString>(QStringLiteral("Showing Atlas Review Meeting once")));
    QVERIFY(Notice::shared().hasUndo());
    click(host.card->rows().constFirst()->showOnceButton());
    host.settle();
    // The last pair gone, the card goes with it.
    QVERIFY(host.card->isHidden());
    QCOMPARE(host.below->y(), 0);
    // Undo takes back the latest press only. The second pair returns, while the first, settled
    // before it, stays away; the ids count from 0, hence "hold1|inv1".
    Notice::shared().runUndo();
    host.settle();
    QVERIFY(host.card->isVisible());
    QCOMPARE(host.card->rows().size(), 1);
    QCOMPARE(host.card->rows().constFirst()->pair().id, QStringLiteral("hold1|inv1"));
}

void tst_DuplicatesCard::keepBothRemovesTheRowQuietly()
{
    Duplicates finder;
    finder.scan(test::lookAlikePairs(1), test::scanTime());
    Host host(false, finder, 560);
    // This notice serves as a marker. Finding it unchanged afterwards shows that Keep both put up
    // none of its own.
    Notice::shared().show(QStringLiteral("Before"), {});
    click(host.card->rows().constFirst()->keepBothButton());
    host.settle();
    QVERIFY(host.card->isHidden());
    QCOMPARE(Notice::shared().text(), std::optional<QString>(QStringLiteral("Before")));
}

void tst_DuplicatesCard::headerTapAreaReachesElevenPoints_data()
{
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("toggles");
    // The closed header begins 12 below the top of the card widget: 8 of host margin and 4 of
    // padding. So 11 above it is y = 1 and still counts, while 12 above is y = 0, on the widget
    // but outside the tap area.
    QTest::addRow("on the header") << 0 << true;
    QTest::addRow("4 above, in the card's padding") << -4 << true;
    QTest::addRow("11 above, in the host's padding") << -11 << true;
    QTest::addRow("4 below") << 4 << true;
    QTest::addRow("12 above") << -12 << false;
}

void tst_DuplicatesCard::headerTapAreaReachesElevenPoints()
{
    QFETCH(int, dy);
    QFETCH(bool, toggles);
    Duplicates finder;
    finder.scan(test::lookAlikePairs(2), test::scanTime());
    Host host(true, finder, 300);
    DuplicatesCard *card = host.card;
    const QRect header(card->foldingHeader()->mapTo(card, QPoint()), card->foldingHeader()->size());
    const QPoint point = dy < 0   ? QPoint(header.center().x(), header.top() + dy)
                         : dy > 0 ? QPoint(header.center().x(), header.bottom() + dy)
                                  : header.center();
    // QTest::mouseClick() sends the event straight to the widget it is given and does not look for
    // the one under the pointer. The test makes that search itself and maps the point, so the
    // click arrives where a real one would.
    QTest::mouseClick(card->childAt(point) ? card->childAt(point) : card, Qt::LeftButton, {},
                      card->childAt(point) ? card->childAt(point)->mapFrom(card, point) : point);
    host.settle();
    QCOMPARE(card->isOpen(), toggles);
}

// Looks at the height before the press, a few steps into the spring and at rest. Only a value
// strictly between the other two shows that the card grows and does not jump.
void tst_DuplicatesCard::heightFollowsWithASpring()
{
    MotionPreference::setOverrideForTests(false);
    Duplicates finder;
    finder.scan(test::lookAlikePairs(5), test::scanTime());
    Host host(false, finder, 560);
    const int before = host.card->height();
    click(host.card->moreButton());
    Spring::step(3);
    QCoreApplication::processEvents();
    // heightForWidth() gives the height the card asks for at this moment of the movement. The
    // height it has in the layout is compared after settle().
    const int during = host.card->heightForWidth(560);
    Spring::stepUntilIdle();
    QCoreApplication::processEvents();
    const int after = host.card->heightForWidth(560);
    QVERIFY2(before < during && during < after,
             qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(during).arg(after)));
    host.settle();
    QCOMPARE(host.card->height(), after);
}

// A host that bounds the card gets a card no taller, its header whole: the pairs and the more-or-fewer
// button scroll under it, and Tab brings each control, with its pair where the pair fits, into view.
void tst_DuplicatesCard::boundedCardScrollsItsPairs()
{
    constexpr int bound = 220;
    Duplicates finder;
    finder.scan(test::lookAlikePairs(5), test::scanTime());
    Host host(true, finder, 300);
    DuplicatesCard *card = host.card;
    // The bound is set before the card is opened and expanded, so both of those have to keep to
    // it.
    card->setMaximumHeight(bound);
    host.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host.window, tessel::test::mustComeMs));
    click(card->foldingHeader());
    host.settle();
    click(card->moreButton());
    host.settle();
    QCOMPARE(card->rows().size(), 5);
    QCOMPARE(card->height(), bound);
    QCOMPARE(host.below->y(), bound);
    // Whole within each of its ancestors up to the card (the list's view among them).
    const auto inView = [card](const QWidget *widget) {
        // Each step up checks the widget against one more ancestor, so a button scrolled out of
        // the list's view fails even where it lies inside the list itself. At the card cardRect()
        // counts and not the whole widget, which includes the margins. A widget outside the card
        // runs out of parents and gives false.
        for (const QWidget *above = widget->parentWidget(); above; above = above->parentWidget()) {
            const QRect there(widget->mapTo(above, QPoint(0, 0)), widget->size());
            if (!above->rect().contains(there)) return false;
            if (above == card) return card->cardRect().contains(there);
        }
        return false;
    };
    QVERIFY(inView(card->foldingHeader()));
    // The list doubles as the expected Tab order: Show once and Keep both for each of five rows,
    // then the more-or-fewer button, 11 controls in all.
    QList<QWidget *> controls;
    for (DuplicateRow *row : card->rows())
        controls << row->showOnceButton() << row->keepBothButton();
    controls << card->moreButton();
    // The walk starts on the header, so the first Tab has to reach Show once of the first pair.
    card->foldingHeader()->setFocus(Qt::TabFocusReason);
    for (QWidget *control : controls) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        QVERIFY2(inView(control), qPrintable(static_cast<QAbstractButton *>(control)->text()));
        // The pair the button acts on shows whole with it.
        if (auto *row = qobject_cast<DuplicateRow *>(control->parentWidget())) QVERIFY(inView(row));
    }
    // Back up with Shift+Tab to the first pair.
    for (int i = int(controls.size()) - 2; i >= 0; --i) {
        // The focus is still on the last control, index 10, so the first step back must land on
        // index 9, Keep both of the last pair.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), controls[i]);
        QVERIFY(inView(controls[i]));
    }

    // Shows that the walk really had to scroll. If all the controls fitted into 220 at once, the
    // checks above would pass without it.
    QVERIFY(!std::all_of(controls.cbegin(), controls.cend(), inView));

    // Without a bound the card takes its whole height again and shows every control at once.
    card->setMaximumHeight(QWIDGETSIZE_MAX);
    // Settling lets the host column give the card its new height before anything is measured.
    host.settle();
    QVERIFY(card->height() > bound);
    QVERIFY(std::all_of(controls.cbegin(), controls.cend(), inView));
    QCOMPARE(host.below->y(), card->height());
    checkNothingCut(&host.window);
}

void tst_DuplicatesCard::pictures()
{
    test::ShotFolder shots(QStringLiteral("duplicates-card"));
    struct Look
    {
        const char *name;
        const char *theme;
        bool dark;
    };
    for (const Look look :
         {Look{"classic-light", "classic", false}, Look{"midnight-dark", "midnight", true}}) {
        // The theme comes first, because the card built afterwards is compared with the colours of
        // this look.
        TesselTheme::activate(QString::fromLatin1(look.theme));
        Defaults::standard().remove(QStringLiteral("dupes.decided"));
        // The verdict is needed for the sidebar pictures, where the model's pair has to be among
        // the pairs shown.
        Defaults::standard().setValue(QLatin1String(Duplicates::verdictsKey),
                                      QVariantMap{{"m1|m2", "suggested"}});
        // The checks come before the saving, so a cut label or a wrong fill is reported as a
        // failure and not only visible in a picture. The extra 60 takes in the 40-high block under
        // the card and 20 of the window. A failed check leaves only this lambda, and the pictures
        // after it are still made.
        const auto save = [&](QWidget &window, DuplicatesCard *card, const QString &what) {
            checkNothingCut(&window);
            const QImage image = window.grab(QRect(0, 0, window.width(), card->height() + 60)).toImage();
            // The card's fill is there, in this look's colours.
            const QPoint inside = card->cardRect().topLeft() + QPoint(4, card->cardRect().height() / 2);
            QCOMPARE(image.pixelColor(inside), Theme::card().resolve(look.dark));
            QVERIFY(image.save(shots.file(QStringLiteral("%1-%2.png").arg(QLatin1String(look.name), what))));
        };
        {
            // The scope ends this window and its finder before the next ones are built.
            Duplicates finder;
            finder.scan(test::lookAlikePairs(1), test::scanTime());
            Host host(false, finder, 560, look.dark);
            save(host.window, host.card, QStringLiteral("plain-one"));
        }
        {
            Duplicates finder;
            finder.scan(test::lookAlikePairs(5), test::scanTime());
            Host host(false, finder, 560, look.dark);
            save(host.window, host.card, QStringLiteral("plain-five"));
            click(host.card->moreButton());
            host.settle();
            save(host.window, host.card, QStringLiteral("plain-five-expanded"));
        }
        {
            Duplicates finder;
            // The model's pair goes in first but lies two days later, so it becomes the second row
            // once the card is open.
            finder.scan(modelPair() + test::lookAlikePairs(1), test::scanTime());
            Host host(true, finder, 300, look.dark);
            save(host.window, host.card, QStringLiteral("sidebar-closed"));
            click(host.card->foldingHeader());
            host.settle();
            save(host.window, host.card, QStringLiteral("sidebar-open"));
        }
    }
}

// Widgets, focus and pictures need a full QApplication, which QTEST_MAIN creates for a test that
// uses Qt Widgets.
QTEST_MAIN(tst_DuplicatesCard)
#include "tst_DuplicatesCard.moc"
