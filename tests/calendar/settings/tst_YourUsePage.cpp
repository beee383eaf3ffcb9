/*
 * Drives the usage page from outside: a test records feature uses with chosen ages, shows a fresh
 * page, waits for its rowsChanged signal and compares the counts card flattened into strings. The
 * record is state shared by the whole process, so init and cleanup reset it around each test and
 * give it a temporary home. Answers reach the page through the event loop, so a test has to wait
 * before it reads the rows; only Clear is expected to act at once. The last test needs no record
 * and checks the layout and clicks of the card and row widgets alone.
 */
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsLine.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/settings/SettingsText.h"
#include "calendar/settings/YourUsePage.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Clock.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The settings sheet's usage page over the real usage record: the empty card, the order of the
// counts, the periods, Clear, and the hairlines between rows; and the sheet's card and row blocks.
class tst_YourUsePage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nothingCountedYet();
    void mostUsedFirstTiesById();
    void periodsCountTheirWindow();
    void clearStaysEmptyAcrossPeriods();
    void lateAnswerForAnOldPeriodIsDropped();
    void cardBlocks();

private:
    // The card's rows as "title = value", hairlines as "-".
    static QStringList shownRows(YourUsePage &page);
    static void waitForRows(YourUsePage &page);

    // Held by pointer so that cleanup can delete the home at a set point, between the wait for the
    // queue and the reset.
    std::unique_ptr<test::TempHome> m_home;
};

void tst_YourUsePage::init()
{
    m_home = std::make_unique<test::TempHome>();
    Usage::_resetForTests();
}

void tst_YourUsePage::cleanup()
{
    // The order matters: queued usage work ends while its home still exists, and only then are the
    // folder and the static state dropped.
    Usage::waitForQueue();
    m_home.reset();
    Usage::_resetForTests();
}

QStringList tst_YourUsePage::shownRows(YourUsePage &page)
{
    // A label with a value becomes "Opened Settings = 3", one without a value just its title. A
    // widget of any other type adds nothing to the list.
    QStringList shown;
    for (QWidget *row : page.countsCard()->rows()) {
        if (qobject_cast<SettingsLine *>(row)) {
            shown.append("-");
        } else if (auto *label = qobject_cast<SettingsRowLabel *>(row)) {
            shown.append(label->title() + (label->value() ? " = " + *label->value() : QString()));
        }
    }
    return shown;
}

void tst_YourUsePage::waitForRows(YourUsePage &page)
{
    // The spy hears only what is emitted after this line, so call this right after the action,
    // before the event loop runs again. On a timeout the check leaves this helper only, and the
    // caller goes on to its own comparison.
    QSignalSpy spy(&page, &YourUsePage::rowsChanged);
    QVERIFY(spy.wait(tessel::test::mustComeMs));
}

void tst_YourUsePage::nothingCountedYet()
{
    YourUsePage page;
    page.resize(600, 600);
    page.show();
    waitForRows(page);
    QCOMPARE(shownRows(page), QStringList{"Nothing counted yet"});
    auto *row = qobject_cast<SettingsRowLabel *>(page.countsCard()->rows().first());
    QVERIFY(row->height() >= SettingsRowLabel::minimumRowHeight);
    // The visible title is in capitals, while the accessible name keeps the title as written.
    QCOMPARE(page.countsCard()->titleLabel()->text(), QStringLiteral("COUNTS"));
    QCOMPARE(page.countsCard()->titleLabel()->accessibleName(), QStringLiteral("Counts"));
    QCOMPARE(page.countsCard()->blurbLabel()->text(),
             QStringLiteral("Kept on this computer only as a feature name and a time."));
}

void tst_YourUsePage::mostUsedFirstTiesById()
{
    // One shared time for all six records, so the order can come only from the counts and the ids.
    // Four features give four rows and three hairlines.
    const QDateTime now = Clock::now();
    for (int i = 0; i < 3; ++i)
        Usage::record(Usage::Feature::settingsOpen, now.addSecs(-60));
    Usage::record(Usage::Feature::unhide, now.addSecs(-60));
    Usage::record(Usage::Feature::appearance, now.addSecs(-60));
    Usage::record(Usage::Feature::skin, now.addSecs(-60));
    YourUsePage page;
    page.show();
    waitForRows(page);
    // Ties ordered by id: "event.unhide" < "settings.appearance" < "settings.skin"; the skin has no
    // sentence and shows its id. No hairline above the first row, one above every later one.
    QCOMPARE(shownRows(page), (QStringList{"Opened Settings = 3", "-", "Showed a hidden event again = 1", "-",
                                           "Changed the look = 1", "-", "settings.skin = 1"}));
}

void tst_YourUsePage::periodsCountTheirWindow()
{
    // Ages of 2, 20, 200 and 400 days: the first period holds one of them, 30 days two, the year
    // three. The 400-day record must not show up in any of them.
    const QDateTime now = Clock::now();
    Usage::record(Usage::Feature::settingsOpen, now.addDays(-2));
    Usage::record(Usage::Feature::settingsOpen, now.addDays(-20));
    Usage::record(Usage::Feature::settingsOpen, now.addDays(-200));
    Usage::record(Usage::Feature::settingsOpen, now.addDays(-400));
    YourUsePage page;
    page.show();
    waitForRows(page);
    QCOMPARE(shownRows(page), QStringList{"Opened Settings = 1"});
    page.periods()->button(YourUsePage::month)->click();
    waitForRows(page);
    QCOMPARE(page.range(), 30);
    QCOMPARE(shownRows(page), QStringList{"Opened Settings = 2"});
    page.periods()->button(YourUsePage::year)->click();
    waitForRows(page);
    QCOMPARE(shownRows(page), QStringList{"Opened Settings = 3"});
}

void tst_YourUsePage::clearStaysEmptyAcrossPeriods()
{
    Usage::record(Usage::Feature::settingsOpen, Clock::now().addSecs(-60));
    YourUsePage page;
    page.show();
    waitForRows(page);
    QCOMPARE(shownRows(page), QStringList{"Opened Settings = 1"});
    page.findChild<QAbstractButton *>(QStringLiteral("clearCounts"))->click();
    // Compared without a wait: the click itself has to empty the card.
    QCOMPARE(shownRows(page), QStringList{"Nothing counted yet"});
    // Counted again meanwhile: the page still shows nothing, in every period.
    Usage::record(Usage::Feature::settingsOpen, Clock::now());
    page.periods()->button(YourUsePage::year)->click();
    // Checked at once and again after 50 ms, so that an answer arriving late would be noticed too.
    QCOMPARE(shownRows(page), QStringList{"Nothing counted yet"});
    QTest::qWait(50);
    QCOMPARE(shownRows(page), QStringList{"Nothing counted yet"});
    // The new use did reach the record, so the empty card is the page's own doing and not a lost
    // count.
    Usage::waitForQueue();
    QCOMPARE(Usage::counts(Clock::now().addDays(-1)).size(), 1);
}

void tst_YourUsePage::lateAnswerForAnOldPeriodIsDropped()
{
    const QDateTime now = Clock::now();
    Usage::record(Usage::Feature::settingsOpen, now.addDays(-20));
    YourUsePage page;
    page.show();
    // Week then Year before either answer: only the Year's counts land.
    page.setRange(YourUsePage::year);
    // Both requests are out, but the event loop has not run yet, so no answer can have slipped
    // past the spy. The 100 ms after the first signal give a second one time to show itself. The
    // record is 20 days old: a week's answer would read "Nothing counted yet".
    QSignalSpy spy(&page, &YourUsePage::rowsChanged);
    QVERIFY(spy.wait(tessel::test::mustComeMs));
    QTest::qWait(100);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(shownRows(page), QStringList{"Opened Settings = 1"});
}

void tst_YourUsePage::cardBlocks()
{
    SettingsCard card(
        QStringLiteral("Look"),
        QStringLiteral("A long blurb that goes on and on so that it cannot fit on one line of a "
                       "narrow card and must wrap below it instead of being cut."));
    auto *row =
        new SettingsRowLabel(QStringLiteral("A title long enough to wrap over two lines in a narrow card"),
                             QStringLiteral("3"), QStringLiteral("chevron.right"));
    card.addRow(row);
    // A widget without a height for its width returns -1, and the card then gets 400 pixels.
    card.resize(240, card.heightForWidth(240) > 0 ? card.heightForWidth(240) : 400);
    card.show();
    // Lets the layout run; the heights read below are not final before it.
    QApplication::processEvents();
    QCOMPARE(card.titleLabel()->text(), QStringLiteral("LOOK"));
    QCOMPARE(card.titleLabel()->accessibleName(), QStringLiteral("Look"));
    QVERIFY(card.blurbLabel()->wordWrap());
    QVERIFY(card.blurbLabel()->height() >= 2 * card.blurbLabel()->fontMetrics().height());
    QVERIFY(row->height() >= SettingsRowLabel::minimumRowHeight);
    QVERIFY(row->titleLabel()->wordWrap());
    QCOMPARE(row->value(), std::optional<QString>("3"));
    // The click lands two pixels inside the bottom right corner.
    QSignalSpy clicked(row, &SettingsRowLabel::clicked);
    // The whole row takes the click, also away from its text.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 2, row->height() - 2));
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(tst_YourUsePage)
#include "tst_YourUsePage.moc"
