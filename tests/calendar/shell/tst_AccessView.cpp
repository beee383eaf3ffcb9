/*
 * Puts the calendar access screen through its six states and checks its wording, what its button
 * does, and what it says when that fails. Tests that use a store first make a temporary home, then
 * put calendars in it if they need some, then build the store and last the view, which works on
 * that store through a pointer. The usage record, the saved defaults, the access override, PATH
 * and the opener's settle time belong to the whole process, so tests compare against a reading
 * taken beforehand or put the value back. Waits with QTRY mark the results that arrive through the
 * event loop; plain comparisons mark those that must hold at once.
 */
#include "calendar/access/AccessButton.h"
#include "calendar/access/AccessView.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/EventStore.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "platform/DesktopOpener.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <ctime>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::calendar;
using State = AccessView::State;

namespace {
// Shared by the denied and writeOnly rows, where the steps stand between the explanation and the
// button's title.
const QStringList accessFolderSteps{"Click Open Calendar Folder below.", "Let your user read and write it.",
                                    "Come back here."};

// The count covers the whole process so far and is not reset between tests, so a caller takes a
// reading first and compares with that, not with zero.
int accessAsks()
{
    return int(Usage::recorded().count(QStringLiteral("access.asked")));
}
} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name without it, and runs that
// one once for each row.
class tst_AccessView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Event times come out the same on a computer in any zone. tzset makes the C library take
        // up the changed variable.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void statesAndLabels();
    void texts_data();
    void texts();
    void footnote_data();
    void footnote();
    void previewButtonOnlyCloses_data();
    void previewButtonOnlyCloses();
    void askStartsOneRequest();
    void askOnAFullDiskSaysTheDiskIsFull();
    void showEveryCalendarEmptiesHidden();
    void checkAgainReadsAccess();
    void columnAtMost520();
    void folderShowsWhereItIs_data();
    void folderShowsWhereItIs();
    void openFolderSaysWhenNothingOpenedIt_data();
    void openFolderSaysWhenNothingOpenedIt();
};

// Each state's text must lead back to the same state through fromText, so a stored or typed name
// finds its screen again.
void tst_AccessView::statesAndLabels()
{
    QStringList raw, labels;
    for (State state : AccessView::allCases()) {
        raw.append(AccessView::text(state));
        labels.append(AccessView::label(state));
        QCOMPARE(AccessView::fromText(AccessView::text(state)), std::optional(state));
    }
    // The lists are compared in order, so this pins the order of allCases() as well as the names.
    // A new state has to be added to both lists.
    QCOMPARE(raw, (QStringList{"ask", "denied", "restricted", "writeOnly", "noCalendars", "allHidden"}));
    QCOMPARE(labels, (QStringList{"First launch", "Access turned off", "Limited by this computer",
                                  "Add-only access", "No calendars yet", "Every calendar hidden"}));
    // Matching is exact: "WriteOnly" differs from "writeOnly" in one capital and finds nothing,
    // and neither does an empty text.
    QCOMPARE(AccessView::fromText("WriteOnly"), std::nullopt);
    QCOMPARE(AccessView::fromText(""), std::nullopt);
}

// Each row holds the full list of texts in reading order: title, explanation, any steps, the
// button's title and, where the state has one, the footnote. A text added to a screen must be
// added here at its place.
void tst_AccessView::texts_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("ask") << State::ask
                         << QStringList{
                                "Your whole day, centered on now",
                                "Tessel Calendar reads the calendars in its calendar folder on this "
                                "computer and lays them out in one agenda that opens where you are in the "
                                "day, with what just happened above and what comes next below. A calendar "
                                "sync program such as vdirsyncer fills the folder from your online accounts "
                                "(iCloud, Google, Exchange and the rest).",
                                "Show my calendars",
                                "Show my calendars makes the calendar folder if it isn't there yet; there "
                                "is nothing to allow. You choose which calendars appear, any time, in "
                                "Settings."};
    // Two texts, the three shared steps and the button make six. No footnote follows, because the
    // view is not built as a preview.
    QTest::addRow("denied") << State::denied
                            << (QStringList{
                                    "Turn on calendar access to see your agenda",
                                    "Tessel Calendar cannot read its calendar folder. Fix that and your "
                                    "agenda appears here the moment you come back."} +
                                accessFolderSteps + QStringList{"Open Calendar Folder"});
    // This state has no steps, so its footnote comes straight after the button.
    QTest::addRow("restricted") << State::restricted
                                << QStringList{
                                       "This computer manages calendar access",
                                       "A Screen Time or device management setting decides calendar access "
                                       "on this computer. The person who manages it can allow Tessel "
                                       "Calendar to read calendars.",
                                       "Check again", "Tessel Calendar checks again each time you open it."};
    QTest::addRow("writeOnly") << State::writeOnly
                               << (QStringList{
                                       "Switch to full access to see your events",
                                       "Tessel Calendar can add events right now. Full access lets it show "
                                       "the events already on your calendars, all in one agenda."} +
                                   accessFolderSteps + QStringList{"Open Calendar Folder"});
    // The steps here are this state's own, since the folder can be read and what is lacking is a
    // sync program to fill it.
    QTest::addRow("noCalendars") << State::noCalendars
                                 << QStringList{
                                        "Add a calendar account to fill your agenda",
                                        "Calendar access is on, but the calendar folder holds no calendars "
                                        "yet. A calendar sync program such as vdirsyncer fills it from an "
                                        "online account (Google, iCloud, Exchange and the rest), and its "
                                        "events appear here as soon as it syncs.",
                                        "Install a calendar sync program such as vdirsyncer and add your "
                                        "online account to it.",
                                        "Point its local storage at a folder named after the account inside "
                                        "the calendar folder below.",
                                        "Run the sync: the calendars appear here on their own.",
                                        "Open Calendar Folder"};
    QTest::addRow("allHidden") << State::allHidden
                               << QStringList{
                                      "Show a calendar to fill your agenda",
                                      "Every calendar is switched off in Tessel Calendar. Turn one or more "
                                      "back on to fill your agenda.",
                                      "Show every calendar"};
}

// The exact list is compared first; the loop then holds every text to wording rules that also
// apply to whatever is written into the rows later.
void tst_AccessView::texts()
{
    QFETCH(State, state);
    QFETCH(QStringList, shown);
    // Locals are destroyed in reverse order, so the view goes before the store it points to, and
    // the store before the home.
    test::TempHome home;
    CalendarStore store;
    AccessView view(state, false, &store);
    QCOMPARE(view.shownTexts(), shown);
    // A person reads these: no setting's key ("calendar.extraRoots") is named to them.
    static const QRegularExpression settingKey(QStringLiteral("\\b[a-z]+\\.[a-z][A-Za-z]*\\b"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // An ordinary full stop does not match the pattern, which wants a small letter straight after
    // the dot: in "right now. Full access" a space follows it.
    for (const QString &text : view.shownTexts()) {
        QVERIFY2(!settingKey.match(text).hasMatch(), qPrintable(text));
        // These three searches heed case and look inside words too, so "Machine" would fail on
        // "Mac", while a small "tap" would pass.
        QVERIFY2(!text.contains("Mac"), qPrintable(text));
        QVERIFY2(!text.contains("iOS"), qPrintable(text));
        QVERIFY2(!text.contains("Tap"), qPrintable(text));
    }
}

// The ask and restricted screens keep their own sentence in a preview. The other four get a
// sentence made of the state's label with a small first letter: "Access turned off" gives "Preview
// of the access turned off screen."
void tst_AccessView::footnote_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("note");
    const QString asks =
        "Show my calendars makes the calendar folder if it isn't there yet; there is nothing "
        "to allow. You choose which calendars appear, any time, in Settings.";
    const QString again = "Tessel Calendar checks again each time you open it.";
    QTest::addRow("ask preview keeps its sentence") << State::ask << true << asks;
    QTest::addRow("restricted preview keeps its sentence") << State::restricted << true << again;
    QTest::addRow("denied preview") << State::denied << true << "Preview of the access turned off screen.";
    // An empty note stands for no footnote at all.
    QTest::addRow("denied") << State::denied << false << "";
    QTest::addRow("writeOnly preview")
        << State::writeOnly << true << "Preview of the add-only access screen.";
    QTest::addRow("noCalendars preview")
        << State::noCalendars << true << "Preview of the no calendars yet screen.";
    QTest::addRow("allHidden preview")
        << State::allHidden << true << "Preview of the every calendar hidden screen.";
    QTest::addRow("allHidden") << State::allHidden << false << "";
}

void tst_AccessView::footnote()
{
    QFETCH(State, state);
    QFETCH(bool, preview);
    QFETCH(QString, note);
    // A missing footnote and an empty one both turn into an empty string here, so the rows cannot
    // tell them apart.
    QCOMPARE(AccessView::footnote(state, preview).value_or(QString()), note);
}

void tst_AccessView::previewButtonOnlyCloses_data()
{
    QTest::addColumn<State>("state");
    // The rows come from allCases(), so a new state is covered without a change here. addRow takes
    // a printf format, hence the "%s" in front of the name.
    for (State state : AccessView::allCases())
        QTest::addRow("%s", qPrintable(AccessView::text(state))) << state;
}

// In a preview the button must call the dismiss handler once and leave the store, the usage record
// and the access request alone, whatever it does in the real screen.
void tst_AccessView::previewButtonOnlyCloses()
{
    QFETCH(State, state);
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    CalendarStore store;
    QTRY_VERIFY(store.loaded());
    // With one calendar hidden, the allHidden row can fail: if its button did its real work, the
    // hidden set would become empty.
    store.setHidden({store.calendars().first().id});
    QTest::qWait(300); // the reload the hiding started publishes
    // The readings are taken only after that reload is done; otherwise the load count could rise
    // by itself and be blamed on the click.
    const QSet<QString> hidden = store.hidden();
    const qint64 loads = store.loadCount();
    const int asks = accessAsks();
    AccessView view(state, true, &store);
    int closes = 0;
    view.setDismiss([&] { ++closes; });
    QTest::mouseClick(view.button(), Qt::LeftButton);
    // Gives work the click may have queued a chance to run before the checks that nothing changed.
    QTest::qWait(20);
    QCOMPARE(closes, 1);
    QCOMPARE(store.hidden(), hidden);
    QCOMPARE(store.loadCount(), loads);
    QCOMPARE(accessAsks(), asks);
    QVERIFY(!view.asking());
}

// The first click starts the request and disables the button until it ends; the second click
// arrives in between and must not start another.
void tst_AccessView::askStartsOneRequest()
{
    test::TempHome home;
    CalendarStore store;
    // A new home has no calendar folder yet, and that is what leaves the access undecided.
    QCOMPARE(store.access(), CalendarStore::Access::notDetermined);
    AccessView view(State::ask, false, &store);
    const int asks = accessAsks();
    QTest::mouseClick(view.button(), Qt::LeftButton);
    // Checked straight after the click, before any wait lets the event loop finish the request.
    QVERIFY(view.asking());
    QVERIFY(view.button()->busy());
    QVERIFY(!view.button()->isEnabled());
    QTest::mouseClick(view.button(), Qt::LeftButton);
    QTRY_VERIFY(!view.asking());
    // Two clicks were made, yet the count may rise by one only.
    QCOMPARE(accessAsks(), asks + 1);
    QCOMPARE(store.access(), CalendarStore::Access::full);
    QVERIFY(view.button()->isEnabled());
    // The request itself makes the folder: nothing in this test created it.
    QVERIFY(QDir(EventStore::mainRoot()).exists());
}

// "Show my calendars" on a full disk, where the calendar folder cannot be made: the welcome screen
// stays and says why under the button, and the button can be pressed again.
void tst_AccessView::askOnAFullDiskSaysTheDiskIsFull()
{
    test::TempHome home;
    // The small disk is mounted over the home, which not every computer permits, so the test is
    // skipped where the mount fails.
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    // The disk has to be used up before the store and the click, so that making the folder is what
    // fails.
    QVERIFY(disk.fill());
    QVERIFY2(disk.takeEveryEntry(), qPrintable(disk.error()));
    CalendarStore store;
    QCOMPARE(store.access(), CalendarStore::Access::notDetermined);
    AccessView view(State::ask, false, &store);
    view.resize(1180, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    // Taken before the click, so the comparison below proves that the failure sentence is the only
    // text that changed.
    const QStringList before = view.shownTexts();

    QTest::mouseClick(view.button(), Qt::LeftButton);
    QTRY_VERIFY(!view.asking());
    const QString sentence = QStringLiteral("The disk is full: the calendar folder %1 could not be made.")
                                 .arg(EventStore::mainRoot());
    // A failed request leaves the access undecided, not denied, which is why the welcome screen
    // stays and can ask again.
    QCOMPARE(store.access(), CalendarStore::Access::notDetermined);
    QVERIFY(!QFileInfo::exists(EventStore::mainRoot()));
    QStringList expected = before;
    // The sentence belongs right behind the button: the ask screen lists the button at index 2, so
    // it goes in at 3, ahead of the footnote.
    expected.insert(before.indexOf(AccessView::buttonTitle(State::ask)) + 1, sentence);
    QCOMPARE(view.shownTexts(), expected);
    auto *line = view.findChild<QLabel *>(QStringLiteral("AccessFailure"));
    QVERIFY(line && line->isVisible());
    // The list gives only the reading order, so the place on the screen is checked as well.
    QVERIFY(line->geometry().top() > view.button()->geometry().bottom());
    QVERIFY(view.button()->isEnabled());
    // The store keeps the same sentence as the view shows, so the two cannot drift apart.
    QCOMPARE(store.lastError(), std::optional<QString>(sentence));
}

void tst_AccessView::showEveryCalendarEmptiesHidden()
{
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    CalendarStore store;
    QTRY_VERIFY(store.loaded());
    QSet<QString> all;
    for (const CalendarRef &calendar : store.calendars())
        all.insert(calendar.id);
    // An id left over from a calendar that is gone. The button must empty the whole set, not just
    // take out the calendars the store knows.
    all.insert(QStringLiteral("a-deleted-calendar"));
    store.setHidden(all);
    QVERIFY(store.visibleCalendars().isEmpty());
    AccessView view(State::allHidden, false, &store);
    QTest::mouseClick(view.button(), Qt::LeftButton);
    // No wait comes before this: the set is empty as soon as the click returns.
    QVERIFY(store.hidden().isEmpty());
    // The setting is saved as an empty list. A removed key would read as no value and fail the
    // comparison.
    QCOMPARE(Defaults::standard().arrayValue(QStringLiteral("calendars.hidden")),
             std::optional(QVariantList()));
}

void tst_AccessView::checkAgainReadsAccess()
{
    test::TempHome home;
    EventStore::setAccessOverride(EventStore::Access::restricted);
    CalendarStore store;
    QCOMPARE(store.access(), CalendarStore::Access::restricted);
    AccessView view(State::restricted, false, &store);
    // The access changes after the store has read it as restricted: the override goes and a
    // readable folder appears. The click then has to read it again, and the result is expected
    // without a wait.
    EventStore::setAccessOverride(std::nullopt);
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    QTest::mouseClick(view.button(), Qt::LeftButton);
    QCOMPARE(store.access(), CalendarStore::Access::full);
}

// In a wide window the column stops at its full width; in a narrow one it shrinks to leave the
// padding free on both sides.
void tst_AccessView::columnAtMost520()
{
    test::TempHome home;
    CalendarStore store;
    AccessView view(State::denied, false, &store);
    view.resize(1180, 820);
    view.show();
    QTRY_COMPARE(view.columnShownWidth(), AccessView::columnWidth);
    view.resize(400, 820);
    QTRY_VERIFY(view.columnShownWidth() <= 400 - 2 * AccessView::sidePadding);
    // The lower bound catches a column that fits only because it has collapsed.
    QVERIFY(view.columnShownWidth() > 200);
}

// The two false rows are the screens whose text and button do not deal with the calendar folder.
void tst_AccessView::folderShowsWhereItIs_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("shown");
    QTest::addRow("ask") << State::ask << true;
    QTest::addRow("denied") << State::denied << true;
    QTest::addRow("restricted") << State::restricted << false;
    QTest::addRow("writeOnly") << State::writeOnly << true;
    QTest::addRow("noCalendars") << State::noCalendars << true;
    QTest::addRow("allHidden") << State::allHidden << false;
}

// The screens about the calendar folder say where it is: the path to select, and a button that copies it.
void tst_AccessView::folderShowsWhereItIs()
{
    QFETCH(State, state);
    QFETCH(bool, shown);
    test::TempHome home;
    CalendarStore store;
    // The path's font is made from the theme's sizes, never from a size the font does not hold.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QFont::setPointSizeF")));
    // Built after the warning trap is set, so a font warning raised during construction fails the
    // test too.
    AccessView view(state, false, &store);
    view.resize(1180, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    auto *path = view.findChild<QLineEdit *>(QStringLiteral("AccessFolderPath"));
    // Where the path is not wanted the field must not exist at all; a hidden one would still be
    // found.
    QCOMPARE(path != nullptr, shown);
    if (!shown) return;
    QVERIFY(path->isVisible());
    QCOMPARE(path->font().pixelSize(), Theme::font(Theme::TextStyle::footnote).pixelSize());
    QCOMPARE(path->text(), EventStore::mainRoot());
    QVERIFY(path->isReadOnly());
    path->setFocus();
    // Read-only must still allow selecting, so that the path can be copied by hand as well.
    QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(path->selectedText(), EventStore::mainRoot());
    // Puts another text on the clipboard first, so the path found there afterwards can only have
    // come from the button.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    auto *copy = view.findChild<QPushButton *>(QStringLiteral("AccessFolderCopy"));
    QVERIFY(copy && copy->isVisible());
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), EventStore::mainRoot());
}

// Each row is a different outcome of the launcher: exit 0 means the folder was taken, any other
// exit or no launcher at all must bring up the sentence.
void tst_AccessView::openFolderSaysWhenNothingOpenedIt_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<QByteArray>("launcher"); // the body of the xdg-open on PATH; empty: none there
    QTest::addColumn<bool>("saysSo");
    QTest::addColumn<int>("settleMs"); // 0: the opener's own
    QTest::addRow("a file manager took it") << State::noCalendars << QByteArray("exit 0") << false << 0;
    QTest::addRow("nothing opens folders") << State::noCalendars << QByteArray("exit 3") << true << 0;
    QTest::addRow("no launcher at all") << State::noCalendars << QByteArray() << true << 0;
    QTest::addRow("denied, nothing opens folders") << State::denied << QByteArray("exit 3") << true << 0;
    // A busy computer: the launcher is still looking when the settle time passes, then finds nothing.
    QTest::addRow("a slow launcher finds nothing")
        << State::noCalendars << QByteArray("/bin/sleep 1\nexit 3") << true << 200;
}

// "Open Calendar Folder" hands the folder to the desktop's launcher and says so when nothing opened it.
void tst_AccessView::openFolderSaysWhenNothingOpenedIt()
{
    QFETCH(State, state);
    QFETCH(QByteArray, launcher);
    QFETCH(bool, saysSo);
    QFETCH(int, settleMs);
    // The opener is shared by the process, so the guard below restores its settle time even when a
    // failed check leaves the test early.
    DesktopOpener::shared().setSettleMsForTesting(settleMs > 0 ? settleMs : DesktopOpener::settleMs);
    const auto settleBack =
        qScopeGuard([] { DesktopOpener::shared().setSettleMsForTesting(DesktopOpener::settleMs); });
    test::TempHome home;
    const QString bin = home.file(QStringLiteral("bin/.keep"));
    const QString asked = home.file(QStringLiteral("asked.txt"));
    if (!launcher.isEmpty()) {
        QFile script(QFileInfo(bin).path() + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script notes the folder it was given, then runs the row's body. printf adds no line
        // end, so the file can be compared exactly with the path.
        script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + asked.toUtf8() + "'\n" + launcher + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // PATH is replaced, not extended, so the computer's own xdg-open cannot be found. That is also
    // why the slow row calls sleep by its full path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFileInfo(bin).path().toUtf8());
    QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    CalendarStore store;
    AccessView view(state, false, &store);
    view.resize(1180, 820);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, tessel::test::mustComeMs));
    const QStringList before = view.shownTexts();
    QTest::mouseClick(view.button(), Qt::LeftButton);
    const QString sentence = QStringLiteral(
        "No file manager opened the calendar folder. Copy its path above and open it in the program you use "
        "for files, or in a terminal.");
    if (saysSo) {
        QTRY_VERIFY_WITH_TIMEOUT(view.shownTexts().contains(sentence), 20000);
        QStringList expected = before;
        // Both states used here list the button at index 5, after two texts and three steps, so
        // the sentence goes in at 6, at the end.
        expected.insert(before.indexOf(QStringLiteral("Open Calendar Folder")) + 1, sentence);
        QCOMPARE(view.shownTexts(), expected);
        auto *line = view.findChild<QLabel *>(QStringLiteral("AccessFailure"));
        QVERIFY(line && line->isVisible());
        QVERIFY(line->geometry().top() > view.button()->geometry().bottom());
    } else {
        // Success shows nothing new, so the test waits for two signs: the button is ready again
        // and the launcher has written its note. The button alone could be ready before the
        // launcher ran.
        QTRY_VERIFY_WITH_TIMEOUT(view.button()->isEnabled() && QFile::exists(asked), 20000);
        QCOMPARE(view.shownTexts(), before);
    }
    // In the failing rows too, the launcher must have been handed the calendar folder and not some
    // other path.
    if (!launcher.isEmpty()) {
        QFile file(asked);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), EventStore::mainRoot());
    }
    qputenv("PATH", path);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(tst_AccessView)
#include "tst_AccessView.moc"
