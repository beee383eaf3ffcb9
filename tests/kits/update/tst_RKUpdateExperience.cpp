/*
 * Drives the update card, toast, menu items and in-use decision of a program through the static
 * calls of RKUpdateExperience and RKUpdate. A typical test records a pending update with pend(),
 * presents the card, then reads the result back through cardWindow() and its view. The state is
 * static and outlives a test, so init() and cleanup() reset it around a temporary world. Tests of
 * the hooks call adopt() first, because that call wires onPendingUpdate(),
 * onNewerBuildInstalled(), onJustUpdated() and shouldDeferInstall() to the experience. Cards and
 * toasts raised through those hooks can appear only after the event loop turns, which is why such
 * checks retry.
 */
#include "kits/update/RKUpdateCardPanel.h"
#include "kits/update/RKUpdateCardView.h"
#include "kits/update/RKUpdateExperience.h"
#include "kits/update/RKUpdatePrimaryButtonStyle.h"
#include "kits/update/RKUpdateToastPanel.h"
#include "kits/update/UpdateTestKit.h"
#include "platform/Defaults.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace tessel;

namespace {

// Holds the version a card was last shown for. Tests read it straight from the defaults, because a
// preview must leave it absent and a real card must write it.
const QString shownKey = QStringLiteral("rk.update.cardShownVersion");

// Records a pending build 59 of the given version. The card view takes its notes from this record,
// not from its constructor. A failing QVERIFY here returns from pend() only, so the calling test
// still runs on.
void pend(const QString &version, bool critical = false, const std::optional<QString> &notes = std::nullopt)
{
    QVERIFY(RKUpdate::recordPending(QUrl::fromLocalFile(QStringLiteral("/tmp/RKUpdate-card/tessel-calendar")),
                                    version, 59, notes, std::nullopt, critical));
}

// Writes each separator as "-", so that the order of items and separators can be compared as one
// flat list.
QStringList titlesOf(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *item : menu->actions())
        titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so no row sees the world or the settings of the row before it.
class TestRKUpdateExperience : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::UpdateWorld> m_world;

private slots:
    // The world is put in place before the reset, and cleanup() goes the other way round, so the
    // experience is reset while a world exists.
    void init()
    {
        m_world = std::make_unique<test::UpdateWorld>();
        RKUpdateExperience::resetForTests();
    }
    // Qt Test calls this after a failed test too, so a test that stops half way needs no tidying
    // of its own.
    void cleanup()
    {
        RKUpdateExperience::resetForTests();
        RKUpdateToastPanel::dismiss();
        // The terminate action may hold a reference to a local counter of the finished test, so it
        // has to be cleared before another test can trigger it.
        RKUpdate::setTerminateActionsForTests({}, {});
        RKUpdate::setSwapShellForTests(QString());
        m_world.reset();
    }

    // The version on offer is fixed at 1.0, so a last shown "1.0" means already seen and "0.9"
    // means that an earlier version was seen. Neighbouring rows differ in few columns, which shows
    // the input that decides.
    void cardRule_data()
    {
        QTest::addColumn<bool>("devPreview");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("showing");
        QTest::addColumn<QString>("lastShown"); // "-" for no key
        QTest::addColumn<bool>("critical");
        QTest::addColumn<bool>("present");
        // A preview passes although nothing is pending and 1.0 was shown before; a card already
        // showing is what holds it back, as the next row proves.
        QTest::newRow("preview, not showing") << true << false << false << "1.0" << false << true;
        QTest::newRow("preview, showing") << true << true << true << "-" << false << false;
        // Critical does not help when nothing is pending: it overrides the record of shown
        // versions, not the need for an update.
        QTest::newRow("nothing pending") << false << false << false << "-" << true << false;
        QTest::newRow("pending, showing") << false << true << true << "-" << false << false;
        QTest::newRow("shown before") << false << true << false << "1.0" << false << false;
        QTest::newRow("shown before, critical") << false << true << false << "1.0" << true << true;
        QTest::newRow("new version") << false << true << false << "0.9" << false << true;
        QTest::newRow("no key") << false << true << false << "-" << false << true;
    }
    void cardRule()
    {
        QFETCH(bool, devPreview);
        QFETCH(bool, pending);
        QFETCH(bool, showing);
        QFETCH(QString, lastShown);
        QFETCH(bool, critical);
        QFETCH(bool, present);
        // A QString column has no missing value, so "-" is turned into nullopt here. That keeps
        // "never shown" apart from a stored text.
        const std::optional<QString> last =
            lastShown == QLatin1String("-") ? std::nullopt : std::optional<QString>(lastShown);
        QCOMPARE(RKUpdateExperience::shouldPresent(QStringLiteral("1.0"), pending, showing, last, critical,
                                                   devPreview),
                 present);
    }

    // The second argument of presentCard() asks for a preview, which needs no pending update:
    // pend() is not called here.
    void previewCardWritesNothingAndOnlyCloses()
    {
        RKUpdateExperience::presentCard(QStringLiteral("9.9.9"), true);
        RKUpdateCardPanel *card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        QCOMPARE(card->view()->title()->text(),
                 RKUpdateExperience::appName() + QStringLiteral(" 9.9.9 is ready"));
        // The title bar names the program, not the process.
        QCOMPARE(card->windowTitle(), RKUpdateExperience::appName().isEmpty()
                                          ? RKUpdateExperience::bundleName()
                                          : RKUpdateExperience::appName());
        // The comparison above takes both sides from the program under test, so this literal pins
        // the actual name. No adopt() ran, so it is the name used without one.
        QCOMPARE(card->windowTitle(), QStringLiteral("Tessel Calendar"));
        QVERIFY(!Defaults::standard().contains(shownKey));
        // A second preview while it shows does nothing.
        RKUpdateExperience::presentCard(QStringLiteral("9.9.9"), true);
        // The same pointer proves that the first card was kept, not closed and replaced by an
        // equal one.
        QCOMPARE(RKUpdateExperience::cardWindow(), card);
        // In a preview this button closes the card and starts no check. The card pointer must not
        // be used after the click, since the card may be gone.
        card->view()->updateNowButton()->click();
        QVERIFY(!RKUpdateExperience::cardWindow());
        QVERIFY(!RKUpdate::isChecking());
        QVERIFY(!Defaults::standard().contains(shownKey));
    }

    void oneVersionShowsOnceAlsoAcrossLaunches()
    {
        pend(QStringLiteral("1.4.3"));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        QVERIFY(RKUpdateExperience::cardWindow());
        QCOMPARE(Defaults::standard().stringValue(shownKey), QStringLiteral("1.4.3"));
        // The card has to go before the second offer. While it shows, that alone would stop a new
        // one, and the test would prove nothing about the stored version.
        RKUpdateExperience::dismissCard();
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        QVERIFY(!RKUpdateExperience::cardWindow());
        // The next launch reads the record from disk.
        QVERIFY(Defaults::standard().sync());
        Defaults::reopenAll();
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        QVERIFY(!RKUpdateExperience::cardWindow());
        // A critical update shows at every offer.
        RKUpdate::resetStateForTests();
        // The version equals the one already stored, so the critical flag is the one thing that
        // can let this card through.
        pend(QStringLiteral("1.4.3"), true);
        for (int offer = 0; offer < 2; ++offer) {
            RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
            QVERIFY(RKUpdateExperience::cardWindow());
            // A critical card offers no way to put the update off, so the view has no such button
            // and returns null for it.
            QVERIFY(!RKUpdateExperience::cardWindow()->view()->laterButton());
            // Without this the second round would find the first card still showing and would pass
            // without presenting again.
            RKUpdateExperience::dismissCard();
        }
    }

    // Escape must reach onDismiss exactly once, although the handler itself closes the card and
    // the dialog can be rejected again afterwards.
    void escapeDismissesOnce()
    {
        pend(QStringLiteral("1.4.3"), true);
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        // The card may be deleted while it handles the key, so a QPointer is used: it turns null
        // by itself and can be tested later.
        QPointer<RKUpdateCardPanel> card = RKUpdateExperience::cardWindow();
        QVERIFY(card);
        int dismissed = 0;
        // This replaces the handler set by presentCard(), so it has to call dismissCard() itself;
        // otherwise cardWindow() would still return the card.
        card->onDismiss = [&dismissed] {
            ++dismissed;
            RKUpdateExperience::dismissCard();
        };
        QTest::keyClick(card, Qt::Key_Escape);
        QCOMPARE(dismissed, 1);
        QVERIFY(!RKUpdateExperience::cardWindow());
        // If the card object outlives its dismissal, a second reject must not count again. If it
        // is already deleted, there is nothing left to test.
        if (card) card->reject();
        QCOMPARE(dismissed, 1);
        // The record stays.
        QCOMPARE(Defaults::standard().stringValue(shownKey), QStringLiteral("1.4.3"));
    }

    void silentBoxThenLaterKeepsSilentOn()
    {
        // Starts from a known value, so that the unchecked box below reflects the setting.
        RKUpdate::setSilentWhenActive(false);
        pend(QStringLiteral("1.4.3"));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        RKUpdateCardView *view = RKUpdateExperience::cardWindow()->view();
        QVERIFY(!view->silentBox()->isChecked());
        // The click stores the setting at once, before the card closes. That is why putting the
        // update off afterwards leaves it on.
        view->silentBox()->click();
        QVERIFY(RKUpdate::silentWhenActive());
        // Last use of the view: this click dismisses the card that holds it.
        view->laterButton()->click();
        QVERIFY(!RKUpdateExperience::cardWindow());
        QVERIFY(RKUpdate::silentWhenActive());
    }

    void longNotesWrapAtTheCardsWidth()
    {
        // Each measurement clears the previous pending record first, so the notes of one call
        // cannot show up in the next. The view is laid out without being shown.
        const auto heightFor = [](const std::optional<QString> &notes) {
            RKUpdate::resetStateForTests();
            pend(QStringLiteral("1.4.3"), false, notes);
            RKUpdateCardView view(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), Qt::black,
                                  QIcon(), {}, {});
            view.adjustSize();
            return std::pair{view.width(), view.height()};
        };
        const auto [shortWidth, shortHeight] = heightFor(QStringLiteral("Faster sync."));
        // The sentence has 38 characters with its trailing space, so twelve copies make 456, far
        // too many for one line of a card 380 wide.
        const auto [longWidth, longHeight] =
            heightFor(QString(QStringLiteral("Much faster sync of shared calendars. ")).repeated(12));
        QCOMPARE(shortWidth, 380);
        QCOMPARE(longWidth, 380);
        // The width is the same for both cards, so the extra text can only go into height. The
        // margin of 60 asks for clear growth, not a rounding difference.
        QVERIFY2(longHeight > shortHeight + 60,
                 qPrintable(QStringLiteral("%1 vs %2").arg(longHeight).arg(shortHeight)));
        // Without notes the fixed sentence stands in.
        RKUpdate::resetStateForTests();
        pend(QStringLiteral("1.4.3"));
        RKUpdateCardView plain(QStringLiteral("Tessel Calendar"), QStringLiteral("1.4.3"), Qt::black, QIcon(),
                               {}, {});
        QCOMPARE(
            plain.notes()->text(),
            QStringLiteral("Downloaded and verified in the background. One quick relaunch finishes it."));
        // No notes address was recorded or adopted, so the view has no link to offer.
        QVERIFY(!plain.link());
    }

    // The three light colours fall short of the wanted contrast with white text and have to
    // change. Black meets it already and must come back untouched.
    void legibleDarkensLightColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("white") << QColor(Qt::white) << false;
        QTest::newRow("yellow") << QColor(Qt::yellow) << false;
        QTest::newRow("accent") << QColor(0xC9A468) << false;
        QTest::newRow("black") << QColor(Qt::black) << true;
    }
    // Checks both ends: the result is dark enough, yet not darker than 40 steps allow. For white,
    // 0.96 to the power of 40 is about 0.195, so with the tolerance of 0.01 the red channel must
    // stay at or above about 0.185.
    void legibleDarkensLightColours()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, unchanged);
        const QColor legible = RKUpdatePrimaryButtonStyle::legible(colour);
        QVERIFY(RKUpdatePrimaryButtonStyle::contrastWithWhite(legible) >= 4.6);
        // Compares the RGB values and not the QColor objects, whose equality also depends on the
        // colour model they are stored in.
        QCOMPARE(legible.rgb() == colour.rgb(), unchanged);
        // Each step keeps 96 % of every channel, and at most 40 are taken.
        QVERIFY(legible.redF() >= colour.redF() * std::pow(0.96, 40) - 0.01);
    }

    // A window that already has a window-modal dialog must not host the card. The search passes
    // over it to the next window, and with none left the card gets no parent.
    void hostWithADialogPassesTheCardOn()
    {
        // Critical, because the same version is presented twice below and the record of shown
        // versions would stop the second card.
        pend(QStringLiteral("1.4.3"), true);
        QWidget first;
        first.setWindowTitle(QStringLiteral("first"));
        first.show();
        // Declared after its parent, so it is destroyed first; the parent must never delete a
        // dialog that lives on the stack.
        QDialog busy(&first);
        busy.setWindowModality(Qt::WindowModal);
        busy.show();
        QWidget second;
        second.setWindowTitle(QStringLiteral("second"));
        second.show();
        // The window has to be on screen before the card looks for a host, or the choice would
        // depend on how fast the platform shows it.
        QVERIFY(QTest::qWaitForWindowExposed(&second, tessel::test::mustComeMs));
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        QCOMPARE(RKUpdateExperience::cardHost(), &second);
        QCOMPARE(RKUpdateExperience::cardWindow()->parentWidget(), &second);
        // Window-modal blocks the host alone, so the program's other windows stay usable while the
        // card is open.
        QCOMPARE(RKUpdateExperience::cardWindow()->windowModality(), Qt::WindowModal);
        RKUpdateExperience::dismissCard();
        // The host's own sheets count too; with no window left the card floats without activating.
        RKUpdateExperience::setSheetTest([&second](const QWidget *window) { return window == &second; });
        // Now "first" is blocked by its dialog and "second" by the sheet test, so no host remains.
        RKUpdateExperience::presentCard(QStringLiteral("1.4.3"));
        QVERIFY(!RKUpdateExperience::cardHost());
        RKUpdateCardPanel *card = RKUpdateExperience::cardWindow();
        QVERIFY(card && !card->parentWidget());
        QVERIFY(card->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(card->isVisible());
    }

    // A window counts when it is visible, not minimized and has an ordinary title bar. Tool
    // windows, frameless ones and those never shown do not.
    void windowsThatCountForUse()
    {
        QWidget titled;
        titled.show();
        QVERIFY(RKUpdateExperience::countsForUse(&titled));
        titled.showMinimized();
        // The platform may report the minimized state later, so this check retries until it
        // arrives.
        QTRY_VERIFY(!RKUpdateExperience::countsForUse(&titled));
        QWidget tool(nullptr, Qt::Tool);
        tool.show();
        QVERIFY(!RKUpdateExperience::countsForUse(&tool));
        QWidget frameless(nullptr, Qt::FramelessWindowHint);
        frameless.show();
        QVERIFY(!RKUpdateExperience::countsForUse(&frameless));
        QWidget hidden;
        QVERIFY(!RKUpdateExperience::countsForUse(&hidden));
    }

    // The snapshot comes first: without a window in use, even an idle time of 0 gives false. Idle
    // time is then judged by two limits, a shorter one normally and a longer one while the display
    // is held awake. So 960 is too long by itself, fine when held awake, and 3600 is too long for
    // both.
    void inUseEdges_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<double>("idle");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<bool>("inUse");
        QTest::newRow("no window in use") << false << 0.0 << false << false;
        QTest::newRow("idle 960") << true << 960.0 << false << false;
        QTest::newRow("idle 960, held awake") << true << 960.0 << true << true;
        QTest::newRow("idle 2") << true << 2.0 << false << true;
        QTest::newRow("idle 3600, held awake") << true << 3600.0 << true << false;
    }
    void inUseEdges()
    {
        QFETCH(bool, snapshot);
        QFETCH(double, idle);
        QFETCH(bool, watched);
        QFETCH(bool, inUse);
        // The snapshot and the reading are both set by hand, so the result does not depend on the
        // real session or on who touches the keyboard.
        RKUpdateExperience::setInUseSnapshot(snapshot);
        RKUpdateExperience::setTestReading(RKUpdateExperience::TestReading{idle, watched});
        QCOMPARE(RKUpdateExperience::isInUse(), inUse);
        // isInUse() works from the stored snapshot and reading, stillInUse() from its arguments.
        // Asking both catches a difference between the stored path and the bare rule.
        QCOMPARE(RKUpdateExperience::stillInUse(snapshot, idle, watched), inUse);
    }

    // In doubt the display counts as held awake. The one row that gives false has a numeric 0
    // under the expected key; a missing table, a missing key or a text "0" all give true.
    void heldAwakeReadsTheTable_data()
    {
        QTest::addColumn<QVariant>("table"); // invalid: none
        QTest::addColumn<bool>("held");
        const QString key = QStringLiteral("PreventUserIdleDisplaySleep");
        QTest::newRow("none") << QVariant() << true;
        QTest::newRow("empty") << QVariant(QVariantMap{}) << true;
        QTest::newRow("zero") << QVariant(QVariantMap{{key, 0}}) << false;
        QTest::newRow("one") << QVariant(QVariantMap{{key, 1}}) << true;
        QTest::newRow("text") << QVariant(QVariantMap{{key, QStringLiteral("0")}}) << true;
        QTest::newRow("missing") << QVariant(QVariantMap{{QStringLiteral("Other"), 0}}) << true;
    }
    void heldAwakeReadsTheTable()
    {
        QFETCH(QVariant, table);
        QFETCH(bool, held);
        // An invalid variant becomes nullopt, while an empty map is a valid variant and stays a
        // table, so the first two rows take different paths.
        const std::optional<QVariantMap> from =
            table.isValid() ? std::optional<QVariantMap>(table.toMap()) : std::nullopt;
        QCOMPARE(RKUpdateExperience::heldAwake(from), held);
    }

    // The first adopt() wins even when it passes nothing: the later name, address, in-use callback
    // and menu switch are all dropped.
    void adoptOnlyOnce()
    {
        RKUpdateExperience::adopt(std::nullopt, std::nullopt, std::nullopt, {}, false);
        QCOMPARE(RKUpdateExperience::appName(), RKUpdateExperience::bundleName());
        QVERIFY(!RKUpdateExperience::appName().isEmpty());
        RKUpdateExperience::adopt(
            QStringLiteral("Other"), QUrl(QStringLiteral("https://example.com/n")), QColor(Qt::red),
            [] { return true; }, true);
        QCOMPARE(RKUpdateExperience::appName(), RKUpdateExperience::bundleName());
        QVERIFY(!RKUpdateExperience::notesURL());
        QVERIFY(!RKUpdateExperience::addMenu());
        QVERIFY(!RKUpdateExperience::appInUse());
        // The install hold now asks the experience.
        RKUpdateExperience::setInUseSnapshot(false);
        // shouldDeferInstall() returns the hook itself, so the second pair of brackets is what
        // runs it.
        QVERIFY(!RKUpdate::shouldDeferInstall()());
        RKUpdateExperience::setInUseSnapshot(true);
        // An idle time of 0 lies within the limit, so the true snapshot alone decides the answer.
        RKUpdateExperience::setTestReading(RKUpdateExperience::TestReading{0, false});
        QVERIFY(RKUpdate::shouldDeferInstall()());
    }

    // An empty name is not the same as none: nullopt falls back to the bundle name, as in
    // adoptOnlyOnce, while an empty string is kept as given.
    void anEmptyNameStaysEmpty()
    {
        RKUpdateExperience::adopt(QString(), std::nullopt, std::nullopt, {}, false);
        QCOMPARE(RKUpdateExperience::appName(), QString());
        QMenu owner;
        const QList<QAction *> items = RKUpdateExperience::menuItems(std::nullopt, &owner);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("Check for Updates\u2026"));
        // The submenu has to name something, so it uses the bundle name even though the adopted
        // name is empty.
        QCOMPARE(items.at(1)->menu()->actions().first()->text(), QStringLiteral("Automatically keep ") +
                                                                     RKUpdateExperience::bundleName() +
                                                                     QStringLiteral(" up to date"));
    }

    void pendingUpdateShowsTheCard()
    {
        // Must come before the hook is called below, since adopt() is what connects it to the
        // card.
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, QColor(0xC9A468), {},
                                  false);
        pend(QStringLiteral("1.4.3"));
        RKUpdate::onPendingUpdate()(QStringLiteral("1.4.3"));
        // The hook only schedules the card, so none exists until the event loop runs; the next
        // line lets it turn.
        QVERIFY(!RKUpdateExperience::cardWindow());
        QTRY_VERIFY(RKUpdateExperience::cardWindow());
        // The view reports the accent as adopted. legible() would darken this same colour, so the
        // two values must not be mixed up.
        QCOMPARE(RKUpdateExperience::cardWindow()->view()->accent(), QColor(0xC9A468));
        QCOMPARE(RKUpdateExperience::cardWindow()->view()->title()->text(),
                 QStringLiteral("Tessel Calendar 1.4.3 is ready"));
    }

    // With auto install off nothing happens. Otherwise the relaunch runs in the background if the
    // program is not in use or the silent switch is on, and the card asks only when it is in use
    // without that switch.
    void newerBuildOnDisk_data()
    {
        QTest::addColumn<bool>("autoInstall");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("auto install off") << false << false << false << "nothing";
        QTest::newRow("not in use") << true << false << false << "background";
        QTest::newRow("in use, silent") << true << true << true << "background";
        QTest::newRow("in use, not silent") << true << true << false << "card";
    }
    void newerBuildOnDisk()
    {
        QFETCH(bool, autoInstall);
        QFETCH(bool, inUse);
        QFETCH(bool, silent);
        QFETCH(QString, outcome);
        // Installs build 57, then rewrites its manifest to build 59. That is the state left when a
        // newer copy replaces the one that is running.
        const QString folder = m_world->installApp(QStringLiteral("1.4.2"), QStringLiteral("57"));
        test::UpdateWorld::writeManifest(folder, QStringLiteral("1.4.3"), QStringLiteral("59"));
        // /bin/true exits at once with success, so the relaunch path runs to its end without
        // starting a program.
        RKUpdate::setSwapShellForTests(QStringLiteral("/bin/true"));
        int quits = 0;
        // Counts the quits instead of ending the test process. The lambda refers to a local, so
        // cleanup() has to remove it.
        RKUpdate::setTerminateActionsForTests([&quits] { ++quits; }, [](int) {});
        RKUpdate::setAutoInstall(autoInstall);
        RKUpdate::setSilentWhenActive(silent);
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        RKUpdateExperience::setInUseSnapshot(inUse);
        RKUpdateExperience::setTestReading(RKUpdateExperience::TestReading{0, false});
        RKUpdate::onNewerBuildInstalled()(QStringLiteral("1.4.3 (59)"));
        // The relaunch is recognised by its log line, which names version and build and so also
        // proves which copy was chosen.
        const auto relaunched = [this] {
            return m_world->systemLog()
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("relaunching into the installed v1.4.3 (59), in the background"));
        };
        if (outcome == QLatin1String("background")) {
            QTRY_VERIFY(relaunched());
            QVERIFY(!RKUpdateExperience::cardWindow());
        } else if (outcome == QLatin1String("card")) {
            QVERIFY(RKUpdateExperience::cardWindow());
            QCOMPARE(RKUpdateExperience::cardWindow()->view()->title()->text(),
                     QStringLiteral("Tessel Calendar 1.4.3 (59) is ready"));
            // Showing the card must not start the relaunch: that waits for the user's answer.
            QVERIFY(!relaunched());
        } else {
            QVERIFY(!RKUpdateExperience::cardWindow());
            QVERIFY(!relaunched());
        }
        if (outcome == QLatin1String("background")) {
            QTRY_VERIFY(quits > 0);
        } else {
            // Runs what is already queued first, so that a quit posted to the event loop would be
            // counted before the check for 0.
            QCoreApplication::processEvents();
            QCOMPARE(quits, 0);
        }
    }

    // The switches are read inside adopt(): they are unset straight after it, yet both panels
    // still appear later. Unsetting them also keeps them away from the tests that follow.
    void previewSwitches()
    {
        qputenv("RK_UPDATE_PREVIEW_CARD", "1");
        qputenv("RK_UPDATE_PREVIEW_TOAST", "1");
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        qunsetenv("RK_UPDATE_PREVIEW_CARD");
        qunsetenv("RK_UPDATE_PREVIEW_TOAST");
        QVERIFY(!RKUpdateExperience::cardWindow());
        QTRY_VERIFY(RKUpdateToastPanel::panel());
        QTRY_VERIFY(RKUpdateExperience::cardWindow());
        QCOMPARE(RKUpdateExperience::cardWindow()->view()->title()->text(),
                 QStringLiteral("Tessel Calendar 9.9.9 is ready"));
        // The preview started by the environment keeps to the same rule as a direct one and stores
        // no shown version.
        QVERIFY(!Defaults::standard().contains(shownKey));
    }

    void justUpdatedShowsTheToast()
    {
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        RKUpdate::onJustUpdated()(QStringLiteral("1.4.3"));
        QTRY_VERIFY(RKUpdateToastPanel::view());
    }

    // The two entries go after About, or to the top when there is no About. An existing check item
    // is reused, so only the submenu is added behind it, and an existing submenu means that
    // nothing is added at all.
    void ensureMenuInserts_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString check = QStringLiteral("Check for Updates\u2026");
        const QString update = QStringLiteral("Software Update");
        QTest::newRow("after About") << QStringList{"About Probe", "-", "Quit Probe"}
                                     << QStringList{"About Probe", check, update, "-", "Quit Probe"};
        QTest::newRow("after Check for Updates Now")
            << QStringList{"About Probe", "Check for Updates Now", "Quit Probe"}
            << QStringList{"About Probe", "Check for Updates Now", update, "Quit Probe"};
        QTest::newRow("already there")
            << QStringList{"About Probe", update} << QStringList{"About Probe", update};
        QTest::newRow("no About") << QStringList{"Quit Probe"} << QStringList{check, update, "Quit Probe"};
    }
    void ensureMenuInserts()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QMenuBar bar;
        QMenu *app = bar.addMenu(QStringLiteral("Probe"));
        for (const QString &title : before) {
            if (title == QLatin1String("-"))
                app->addSeparator();
            else if (title == QLatin1String("Software Update"))
                app->addMenu(title);
            else
                app->addAction(title);
        }
        // Hands over this test's own bar, so that no main window is needed.
        RKUpdateExperience::setMainMenuProvider([&bar] { return &bar; });
        // Nothing while the menu is not asked for.
        RKUpdateExperience::setAddMenu(false);
        RKUpdateExperience::ensureMenu();
        QCOMPARE(titlesOf(app), before);
        RKUpdateExperience::setAddMenu(true);
        RKUpdateExperience::ensureMenu();
        // The second call must find the submenu from the first and leave the menu alone, or the
        // list below would hold it twice.
        RKUpdateExperience::ensureMenu();
        QCOMPARE(titlesOf(app), after);
    }

    // An empty list means no failure. The self-test runs with the switch on and then off, because
    // one that always left the same value behind would pass just one of the two.
    void selftestPassesAndKeepsTheSilentSwitch()
    {
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        RKUpdate::setSilentWhenActive(true);
        QCOMPARE(RKUpdateExperience::selftest(), QStringList());
        QVERIFY(RKUpdate::silentWhenActive());
        RKUpdate::setSilentWhenActive(false);
        QCOMPARE(RKUpdateExperience::selftest(), QStringList());
        QVERIFY(!RKUpdate::silentWhenActive());
        QVERIFY(!RKUpdateExperience::addMenu());
    }

    void selftestCatchesFaults()
    {
        // Before adopt: the adopt line, then the hook line (the default hook answers false).
        const QStringList unwired = RKUpdateExperience::selftest();
        // value() gives an empty string when the list is too short, so a missing line fails the
        // comparison instead of reading past the end.
        QCOMPARE(unwired.value(0),
                 QStringLiteral("adopt() was never called, so none of the hooks below are wired"));
        QCOMPARE(
            unwired.value(1),
            QStringLiteral("in use, but shouldDeferInstall reads false (hook not wired to the snapshot)"));
        RKUpdateExperience::adopt(QStringLiteral("Tessel Calendar"), std::nullopt, std::nullopt, {}, false);
        // An insertion planted to add the submenu on every call.
        RKUpdateExperience::setEnsureMenuForTests([] { RKUpdateExperience::setAddMenu(false); });
        // The replaced insertion only turns the switch off and touches no menu, so the self-test
        // counts 0 submenus and finds no check item either.
        QStringList failures = RKUpdateExperience::selftest();
        QVERIFY(
            failures.contains(QStringLiteral("Software Update submenu inserted 0 times, wanted exactly 1")));
        QVERIFY(failures.contains(QStringLiteral("no Check for Updates item")));
        // Finds the self-test's own menu bar by its object name "probe" and appends the submenu
        // without looking for an existing one. It relies on that bar being alive and having a
        // first menu whenever the self-test calls it.
        RKUpdateExperience::setEnsureMenuForTests([] {
            QMenuBar *bar = nullptr;
            for (QWidget *widget : QApplication::allWidgets())
                if (auto *menuBar = qobject_cast<QMenuBar *>(widget);
                    menuBar && menuBar->objectName() == "probe")
                    bar = menuBar;
            QMenu *app = bar->actions().first()->menu();
            app->addAction(RKUpdateExperience::menuItems(QStringLiteral("Probe"), app).at(1));
        });
        failures = RKUpdateExperience::selftest();
        // Compares the whole list, so the planted insertion must cause these two lines and no
        // others. The check item is missing because only the second menu item is added.
        QCOMPARE(failures,
                 QStringList{QStringLiteral("Software Update submenu inserted 2 times, wanted exactly 1")}
                     << QStringLiteral("no Check for Updates item"));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates when the test is built with Qt Widgets.
// The moc include has to follow the class, because its Q_OBJECT stands in this source file.
QTEST_MAIN(TestRKUpdateExperience)
#include "tst_RKUpdateExperience.moc"
