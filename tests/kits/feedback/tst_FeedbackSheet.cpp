/*
 * Opens the feedback composer through the sheet presenters, the settings section and the contact
 * row, and checks the state each one keeps while the sheet is up and after it closes. A request
 * made with snapshots on is answered later, once the picture is taken, so those tests wait; with
 * snapshots off the sheet must exist when the call returns. Closing has to travel back to the
 * request itself, whether it starts in the composer, in FeedbackSheet::close or in a replaced
 * dialog. Each test builds its FeedbackWorld first, so that it outlives the widgets made after it.
 */
#include "ComposerTestKit.h"
#include "kits/feedback/FeedbackContactUsRow.h"
#include "kits/feedback/FeedbackRowButton.h"
#include "kits/feedback/FeedbackSettingsSection.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/FeedbackSheetItemPresenter.h"
#include "kits/feedback/FeedbackSheetPresenter.h"
#include "kits/feedback/FeedbackSymbol.h"

#include <QDialog>
#include <QLabel>

using namespace tessel;
using tessel::test::FeedbackWorld;

namespace {
// The composer inside a sheet opened by an entry point.
FeedbackView *sheetComposer(QWidget *sheet)
{
    // An entry point that opened nothing gives nullptr here, so the caller's check reports a
    // failed test instead of a crash.
    return sheet ? sheet->findChild<FeedbackView *>() : nullptr;
}

void sheetSnapshotsOff()
{
    // Both callers run this before they make the request, since the choice to take a picture or
    // open at once falls when the request arrives.
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.snapshotAttachedByDefault = false;
        configuration.snapshotOfferedWhenOff = false;
    });
}

// A shown, active host window with something to picture.
struct SheetHost
{
    SheetHost()
    {
        window.resize(360, 240);
        window.show();
        window.activateWindow();
        // Activation comes back through the event loop, so the constructor waits for it. Without
        // an active window the fallback that pictures the active window would have nothing to
        // take.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }
    // Being the Qt parent of the sections and rows made with new in the tests, the window deletes
    // them when the host goes out of scope.
    QWidget window;
};
} // namespace

// The ways a host opens the composer as a sheet: the yes/no and intent presenters, the settings section
// and the contact row, each taking the snapshot first.
class tst_FeedbackSheet : public QObject
{
    Q_OBJECT
private slots:
    void snapshotsOffOpenAtOnceWithoutAPicture();
    void externalBindingIsSetAndTheSectionOpensNothing();
    void itemOpensAfterTheSnapshotAndClosingClearsIt();
    void withdrawingTheRequestClosesTheSheet();
    void providerAnsweringNonePicturesTheActiveWindow();
    void sectionRefreshesTheRewardsWhenShown();
    void contactRowOpensPraise();
    void hookReplacesTheDialog();
};

void tst_FeedbackSheet::snapshotsOffOpenAtOnceWithoutAPicture()
{
    FeedbackWorld world;
    sheetSnapshotsOff();
    SheetHost host;
    auto *section = new FeedbackSettingsSection(&host.window);
    section->show();
    QTest::mouseClick(section->row(FeedbackIntent::idea), Qt::LeftButton);
    // No snapshot to wait for: the sheet is there before the event loop turns.
    QCOMPARE(section->ownIntent(), std::optional<FeedbackIntent>(FeedbackIntent::idea));
    // Searching the children of the sheet proves that the composer was really placed inside it.
    FeedbackView *composer = sheetComposer(section->sheet());
    QVERIFY(composer);
    QCOMPARE(composer->state().intent, FeedbackIntent(FeedbackIntent::idea));
    QVERIFY(!composer->state().screenshot);
    QVERIFY(!section->snapshot());
    QCOMPARE(section->sheet()->parentWidget(), &host.window);
}

void tst_FeedbackSheet::externalBindingIsSetAndTheSectionOpensNothing()
{
    FeedbackWorld world;
    SheetHost host;
    // The section is handed this presenter, so a click must only write the intent into it. The
    // section's own intent and sheet stay empty, otherwise one click would open two sheets.
    FeedbackSheetItemPresenter *external = feedbackSheet(&host.window);
    auto *section = new FeedbackSettingsSection(external, &host.window);
    section->show();
    QCOMPARE(section->row(FeedbackIntent::bug)->text(), QStringLiteral("Report a bug"));
    QTest::mouseClick(section->row(FeedbackIntent::bug), Qt::LeftButton);
    QCOMPARE(external->item(), std::optional<FeedbackIntent>(FeedbackIntent::bug));
    QVERIFY(!section->ownIntent());
    QVERIFY(!section->sheet());
}

void tst_FeedbackSheet::itemOpensAfterTheSnapshotAndClosingClearsIt()
{
    FeedbackWorld world;
    SheetHost host;
    FeedbackSheetItemPresenter *presenter = feedbackSheet(&host.window);
    // Setting the item only records the request. Right after it shown() is still empty, and it
    // takes the value once the picture is there.
    presenter->setItem(FeedbackIntent::idea);
    // The snapshot comes first; the sheet follows it.
    QVERIFY(!presenter->shown());
    QTRY_COMPARE(presenter->shown(), std::optional<FeedbackIntent>(FeedbackIntent::idea));
    QVERIFY(presenter->snapshot());
    // Both sides count device pixels: the 360 x 240 window gives 720 x 480 at a pixel ratio of 2,
    // so the check holds on any scale.
    QCOMPARE(QImage::fromData(*presenter->snapshot()).size(), host.window.grab().size());
    FeedbackView *composer = sheetComposer(presenter->sheet());
    QVERIFY(composer);
    QCOMPARE(composer->state().screenshot, presenter->snapshot());
    QVERIFY(composer->form()->screenshotRow());

    // The composer's close button ends the sheet and hands "none" back to the host.
    QTest::mouseClick(composer->form()->closeButton(), Qt::LeftButton);
    // Item, shown intent and sheet are all cleared by the time the click returns, so plain
    // compares are enough here.
    QCOMPARE(presenter->item(), std::nullopt);
    QCOMPARE(presenter->shown(), std::nullopt);
    QVERIFY(!presenter->sheet());
}

void tst_FeedbackSheet::withdrawingTheRequestClosesTheSheet()
{
    FeedbackWorld world;
    SheetHost host;
    FeedbackSheetPresenter *presenter = feedbackSheet(&host.window, FeedbackIntent::bug);
    presenter->setIsPresented(true);
    QTRY_VERIFY(presenter->shown());
    // The closed sheet may be deleted while the test still holds it. QPointer turns null in that
    // case, where a raw pointer would dangle.
    const QPointer<QWidget> sheet = presenter->sheet();
    QVERIFY(sheet && sheet->isVisible());
    QCOMPARE(sheetComposer(sheet)->state().intent, FeedbackIntent(FeedbackIntent::bug));
    presenter->setIsPresented(false);
    // The presenter lets go at once, but the widget may leave later. The wait below therefore
    // accepts a sheet that is deleted or merely hidden.
    QVERIFY(!presenter->shown());
    QTRY_VERIFY(sheet.isNull() || !sheet->isVisible());

    // Closing the sheet itself sets the host's flag back to false.
    presenter->setIsPresented(true);
    QTRY_VERIFY(presenter->shown());
    FeedbackSheet::close(presenter->sheet());
    QVERIFY(!presenter->isPresented());
    QVERIFY(!presenter->shown());
}

void tst_FeedbackSheet::providerAnsweringNonePicturesTheActiveWindow()
{
    FeedbackWorld world;
    // Counts the calls to the provider. A count of 1 together with a picture shows that the
    // provider was asked first, once, and that its empty answer led to the window being taken.
    int asked = 0;
    Feedback::configure([&asked](FeedbackConfiguration &configuration) {
        configuration.snapshotProvider = [&asked](FeedbackConfiguration::DataCompletion done) {
            ++asked;
            done(std::nullopt);
        };
    });
    SheetHost host;
    FeedbackSheetItemPresenter *presenter = feedbackSheet(&host.window);
    presenter->setItem(FeedbackIntent::bug);
    QTRY_VERIFY(presenter->shown());
    QCOMPARE(asked, 1);
    QVERIFY(presenter->snapshot());
    QCOMPARE(QImage::fromData(*presenter->snapshot()).size(), host.window.grab().size());
}

void tst_FeedbackSheet::sectionRefreshesTheRewardsWhenShown()
{
    FeedbackWorld world;
    FeedbackSettingsSection section;
    QCOMPARE(section.header()->text(), QStringLiteral("Feedback"));
    // Building the section must not touch the network; the request for the rewards belongs to
    // showing it.
    QVERIFY(world.server.requestsTo(QStringLiteral("/rewards")).isEmpty());
    section.show();
    QVERIFY(world.server.waitForRequests(1));
    QCOMPARE(world.server.requestsTo(QStringLiteral("/rewards")).size(), 1);
    QCOMPARE(section.row(FeedbackIntent::praise)->text(), QStringLiteral("Contact Us"));
    // The row's symbol is the plain name, while FeedbackIntent::icon() gives "lightbulb.fill" for
    // the same intent.
    QCOMPARE(section.row(FeedbackIntent::idea)->symbol(), QStringLiteral("lightbulb"));
}

void tst_FeedbackSheet::contactRowOpensPraise()
{
    FeedbackWorld world;
    SheetHost host;
    auto *row = new FeedbackContactUsRow(&host.window);
    row->show();
    QTest::mouseClick(row->button(), Qt::LeftButton);
    // Snapshots are left on here, so the row opens its sheet only after the picture and the test
    // has to wait.
    QTRY_VERIFY(row->isOpen());
    FeedbackView *composer = sheetComposer(row->sheet());
    QVERIFY(composer);
    QCOMPARE(composer->state().intent, FeedbackIntent(FeedbackIntent::praise));
    QVERIFY(row->snapshot());
    FeedbackSheet::close(row->sheet());
    QVERIFY(!row->isOpen());
}

void tst_FeedbackSheet::hookReplacesTheDialog()
{
    FeedbackWorld world;
    sheetSnapshotsOff();
    SheetHost host;
    QWidget *hosted = nullptr;
    std::function<void()> dismiss;
    // The opener gets the composer as content and a callback for the end of the sheet. It puts the
    // content in a frame of its own and returns that frame, which the presenter must then report
    // as its sheet.
    FeedbackSheet::setOpener([&](QWidget *, QWidget *content, std::function<void()> dismissed) {
        auto *frame = new QWidget(&host.window);
        content->setParent(frame);
        hosted = frame;
        dismiss = dismissed;
        return frame;
    });
    FeedbackSheetPresenter *presenter = feedbackSheet(&host.window, FeedbackIntent::praise);
    presenter->setIsPresented(true);
    QCOMPARE(presenter->sheet(), hosted);
    QVERIFY(!qobject_cast<QDialog *>(presenter->sheet()));
    // Calling the callback stands for the host closing its own frame, and it must reset the
    // presenter's flag just as closing the dialog does.
    dismiss();
    QVERIFY(!presenter->isPresented());
    // The opener is set for the whole class and its lambda refers to locals of this test, so it is
    // cleared before they go out of scope.
    FeedbackSheet::setOpener({});
}

QTEST_MAIN(tst_FeedbackSheet)
#include "tst_FeedbackSheet.moc"
