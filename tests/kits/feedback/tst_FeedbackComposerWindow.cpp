/*
 * Exercises the feedback composer through its static entry points, with real widgets and simulated
 * clicks and keys. Most tests build a FeedbackWorld first, open the composer with present() or
 * through FeedbackMenu, then read the result back from openWindow() and openView(). The open
 * window is state shared by the whole program, so it is closed after every test; otherwise the
 * next present() would keep the old window and its intent. Closing has two stages, not open at
 * once and deleted later, and the checks wait only for the second.
 */
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackBannerPanel.h"
#include "kits/feedback/FeedbackComposerWindow.h"
#include "kits/feedback/FeedbackMenu.h"
#include "kits/feedback/FeedbackSwitch.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tessel;
using tessel::test::FeedbackWorld;

namespace {
// Does nothing but a passing check when no window is open. The QTRY macro returns from the
// enclosing function on failure, so this has to stay a void function.
void composerWindowClose()
{
    if (QWidget *window = FeedbackComposerWindow::openWindow()) window->close();
    QTRY_VERIFY(!FeedbackComposerWindow::isOpen());
}
} // namespace

// The composer's one window and the menu item that opens it.
class tst_FeedbackComposerWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, and after each data row, even when a check
    // failed. The test's locals, its FeedbackWorld included, are already destroyed by then.
    void cleanup() { composerWindowClose(); }
    void presentingTwiceKeepsOneWindowWithTheFirstIntent();
    void closedWindowIsGoneAndTheNextPresentIsFresh();
    void ownsOnlyItsOwnWindow();
    // Qt Test pairs a slot with its _data twin by name and runs it once per row, so the two names
    // must change together.
    void fitsTheScreen_data();
    void fitsTheScreen();
    void followsTheProgramsAppearance_data();
    void followsTheProgramsAppearance();
    void escapeClosesLikeTheCloseButton_data();
    void escapeClosesLikeTheCloseButton();
    void menuItemOpensAnIdeaWithTheAnchorsPicture();
    void menuItemPrefersTheProvidersPicture_data();
    void menuItemPrefersTheProvidersPicture();
};

void tst_FeedbackComposerWindow::presentingTwiceKeepsOneWindowWithTheFirstIntent()
{
    FeedbackWorld world;
    FeedbackComposerWindow::present(FeedbackIntent::bug, std::nullopt);
    QWidget *first = FeedbackComposerWindow::openWindow();
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Send Feedback"));
    QCOMPARE(first->size(), QSize(460, 580));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(first->minimumSize(), first->maximumSize());
    QVERIFY(first->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(first->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));

    // Both the intent and the picture differ from the first call, so a second present() that
    // overwrote either one would show up below.
    FeedbackComposerWindow::present(FeedbackIntent::praise, test::composerJpeg());
    QCOMPARE(FeedbackComposerWindow::openWindow(), first);
    QCOMPARE(FeedbackComposerWindow::openView()->state().intent, FeedbackIntent(FeedbackIntent::bug));
    QVERIFY(!FeedbackComposerWindow::openView()->state().screenshot);
    // openWindow() can report only one window, so a stray second one is looked for among all
    // visible top-level widgets by title.
    int windows = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Send Feedback")) ++windows;
    QCOMPARE(windows, 1);
}

void tst_FeedbackComposerWindow::closedWindowIsGoneAndTheNextPresentIsFresh()
{
    FeedbackWorld world;
    FeedbackComposerWindow::present(FeedbackIntent::bug, std::nullopt);
    // A QPointer turns null when its widget is deleted, which lets the test watch the deletion
    // without touching freed memory.
    const QPointer<QWidget> first = FeedbackComposerWindow::openWindow();
    // The composer's own close button closes its window.
    QTest::mouseClick(FeedbackComposerWindow::openView()->form()->closeButton(), Qt::LeftButton);
    QVERIFY(!FeedbackComposerWindow::isOpen());
    QVERIFY(!FeedbackComposerWindow::openWindow());
    QTRY_VERIFY(first.isNull()); // deleted after close

    const QByteArray picture = test::composerJpeg();
    // The earlier bug report had no picture. Praise with a picture shows that neither value was
    // carried over from the closed window.
    FeedbackComposerWindow::present(FeedbackIntent::praise, picture);
    QVERIFY(FeedbackComposerWindow::isOpen());
    QCOMPARE(FeedbackComposerWindow::openView()->state().intent, FeedbackIntent(FeedbackIntent::praise));
    QCOMPARE(FeedbackComposerWindow::openView()->state().screenshot, std::optional<QByteArray>(picture));
    QVERIFY(FeedbackComposerWindow::openView()->form()->screenshotRow());
}

void tst_FeedbackComposerWindow::ownsOnlyItsOwnWindow()
{
    FeedbackWorld world;
    QWidget other;
    other.resize(200, 100); // too small to carry a banner
    other.show();
    QVERIFY(!FeedbackComposerWindow::owns(&other));
    QVERIFY(!FeedbackComposerWindow::owns(nullptr));
    FeedbackComposerWindow::present(FeedbackIntent::idea, std::nullopt);
    QVERIFY(FeedbackComposerWindow::owns(FeedbackComposerWindow::openWindow()));
    QVERIFY(!FeedbackComposerWindow::owns(&other));
    // Ownership means the top-level window itself; the view shown in it does not count.
    QVERIFY(!FeedbackComposerWindow::owns(FeedbackComposerWindow::openView()));
    // The banner never anchors to the composer.
    FeedbackComposerWindow::openWindow()->activateWindow();
    // Activation arrives through the event loop. Without this wait a null anchor could merely mean
    // that no window was active yet.
    QTRY_COMPARE(QApplication::activeWindow(), FeedbackComposerWindow::openWindow());
    QCOMPARE(FeedbackBannerPanel::anchorWindow(), nullptr);
}

void tst_FeedbackComposerWindow::menuItemOpensAnIdeaWithTheAnchorsPicture()
{
    FeedbackWorld world;
    QWidget host;
    host.resize(320, 200);
    host.setStyleSheet(QStringLiteral("background: rgb(200, 30, 30);"));
    host.show();
    host.activateWindow();
    // The picture is expected to come from the active window, so the host must be active before
    // the item is triggered.
    QTRY_COMPARE(QApplication::activeWindow(), &host);
    QObject owner;
    QAction *item = FeedbackMenu::item(&owner);
    QCOMPARE(item->text(), QStringLiteral("Send Feedback\u2026"));
    QVERIFY(item->shortcut().isEmpty());
    QCOMPARE(item->parent(), &owner);
    item->trigger();
    QVERIFY(FeedbackComposerWindow::isOpen());
    const FeedbackView::State &state = FeedbackComposerWindow::openView()->state();
    QCOMPARE(state.intent, FeedbackIntent(FeedbackIntent::idea));
    QVERIFY(state.screenshot);
    const QImage picture = QImage::fromData(*state.screenshot);
    // Both sizes are in device pixels, so the comparison also holds on a scaled display.
    QCOMPARE(picture.size(), host.grab().size());
    // The style sheet sets red to 200. The limit of 150 leaves room for colour shifts from
    // encoding while still failing a black picture.
    QVERIFY(qRed(picture.pixel(picture.width() / 2, picture.height() / 2)) > 150);
}

void tst_FeedbackComposerWindow::menuItemPrefersTheProvidersPicture_data()
{
    QTest::addColumn<bool>("providerAnswers");
    QTest::addRow("provider answers") << true;
    QTest::addRow("provider answers none: the window's picture") << false;
}

void tst_FeedbackComposerWindow::menuItemPrefersTheProvidersPicture()
{
    QFETCH(bool, providerAnswers);
    FeedbackWorld world;
    const QByteArray provided = test::composerJpeg();
    // Both lambdas capture by value, so the stored provider does not refer to this function's
    // locals.
    Feedback::configure([providerAnswers, provided](FeedbackConfiguration &configuration) {
        configuration.snapshotProvider = [providerAnswers,
                                          provided](FeedbackConfiguration::DataCompletion done) {
            done(providerAnswers ? std::optional<QByteArray>(provided) : std::nullopt);
        };
    });
    QWidget host;
    host.resize(300, 200);
    host.show();
    host.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &host);
    FeedbackMenu::open();
    // The provider answers through a callback, so the test allows the window to appear later than
    // open() returns.
    QTRY_VERIFY(FeedbackComposerWindow::isOpen());
    const std::optional<QByteArray> shot = FeedbackComposerWindow::openView()->state().screenshot;
    QVERIFY(shot);
    // The provider's bytes must arrive unchanged. The fallback is recognised by the host's size
    // alone.
    if (providerAnswers)
        QCOMPARE(*shot, provided);
    else
        QCOMPARE(QImage::fromData(*shot).size(), host.grab().size());
}

void tst_FeedbackComposerWindow::fitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::addRow("roomy screen") << QRect(0, 0, 1600, 1000) << QSize(460, 580);
    QTest::addRow("1366 x 768") << QRect(0, 24, 1366, 744) << QSize(460, 580);
    // The expected height is 384 - 40 = 344, while the narrow row below uses its full width of
    // 400. At 744 high, 704 would remain, so the preferred 580 stands.
    QTest::addRow("1366 x 768 at twice the scale") << QRect(0, 0, 683, 384) << QSize(460, 344);
    QTest::addRow("a narrow screen") << QRect(0, 0, 400, 900) << QSize(400, 580);
    // A null rectangle has zero width and height, yet must give the full size and not an empty
    // window.
    QTest::addRow("no screen") << QRect() << QSize(460, 580);
}

void tst_FeedbackComposerWindow::fitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QCOMPARE(FeedbackComposerWindow::fittedSize(available), size);
}

void tst_FeedbackComposerWindow::followsTheProgramsAppearance_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<bool>("dark");
    // An explicit choice wins over the desktop; only "system" follows it.
    QTest::addRow("dark on a light desktop") << QStringLiteral("dark") << false << true;
    QTest::addRow("light on a dark desktop") << QStringLiteral("light") << true << false;
    QTest::addRow("system on a dark desktop") << QStringLiteral("system") << true << true;
    QTest::addRow("system on a light desktop") << QStringLiteral("system") << false << false;
}

// The composer opens in the light or dark the person chose for the program, as its other windows do,
// and turns with a later change of that choice.
void tst_FeedbackComposerWindow::followsTheProgramsAppearance()
{
    QFETCH(QString, choice);
    QFETCH(bool, desktopDark);
    QFETCH(bool, dark);
    FeedbackWorld world;
    // Desktop appearance and stored choice are both set before present(), because the first check
    // is about how the window opens.
    const Appearance::Scope desktop(desktopDark);
    Defaults::standard().setValue(QStringLiteral("appearance"), choice);
    FeedbackComposerWindow::present(FeedbackIntent::bug, std::nullopt);
    QWidget *window = FeedbackComposerWindow::openWindow();
    QVERIFY(window);
    // Grabs afresh on every call, so the QTRY check below can poll it until the colour turns.
    // Lightness runs from 0 to 255, and 128 splits it in half.
    const auto groundIsDark = [window] {
        const QImage picture = window->grab().toImage();
        // Just inside the bottom-left corner: the window's ground, away from every control.
        return QColor(picture.pixel(4, picture.height() - 4)).lightness() < 128;
    };
    QCOMPARE(groundIsDark(), dark);

    // Stores the opposite of what is showing. In the "system on a dark desktop" row the ground
    // starts dark, "light" is stored, and the ground must turn light although the desktop stays
    // dark.
    Defaults::standard().setValue(QStringLiteral("appearance"),
                                  dark ? QStringLiteral("light") : QStringLiteral("dark"));
    QTRY_COMPARE(groundIsDark(), !dark);
    Defaults::standard().remove(QStringLiteral("appearance"));
}

void tst_FeedbackComposerWindow::escapeClosesLikeTheCloseButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addRow("in the message") << QStringLiteral("message");
    QTest::addRow("in the contact field") << QStringLiteral("contact");
    QTest::addRow("on the window") << QStringLiteral("window");
}

void tst_FeedbackComposerWindow::escapeClosesLikeTheCloseButton()
{
    QFETCH(QString, focus);
    FeedbackWorld world;
    FeedbackComposerWindow::present(FeedbackIntent::bug, std::nullopt);
    QWidget *window = FeedbackComposerWindow::openWindow();
    FeedbackForm *form = FeedbackComposerWindow::openView()->form();
    // A typed draft makes the test stricter: plain Escape must close the window even when there is
    // text to lose.
    QTest::keyClicks(form->messageEditor(), QStringLiteral("It froze"));
    // The key goes straight to this widget, so no row depends on real keyboard focus. The "window"
    // row keeps this default.
    QWidget *target = window;
    if (focus == QLatin1String("message")) target = form->messageEditor();
    if (focus == QLatin1String("contact")) target = form->contactField();
    // Escape with a modifier is not the close key.
    QTest::keyClick(target, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(FeedbackComposerWindow::isOpen());
    QCOMPARE(form->messageEditor()->toPlainText(), QStringLiteral("It froze"));
    // Taken before the closing key, since window, form and target may dangle once the deletion has
    // run.
    const QPointer<QWidget> closing(window);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!FeedbackComposerWindow::isOpen());
    QTRY_VERIFY(closing.isNull());
    // Nothing was sent on the way out.
    QVERIFY(world.server.requestsTo(QStringLiteral("/report")).isEmpty());
}

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(tst_FeedbackComposerWindow)
#include "tst_FeedbackComposerWindow.moc"
