// The feedback hub's ways in, reached as a person reaches them in the calendar window: the settings
// sheet's two feedback rows, and the idea nudge at the foot of the home view. The composer opens as a
// sheet of the window, over what is already there.

#include "calendar/home/BottomBar.h"
#include "calendar/home/HomeView.h"
#include "calendar/settings/SettingsCard.h"
#include "calendar/settings/SettingsRowLabel.h"
#include "calendar/sheets/SettingsColumn.h"
#include "calendar/sheets/SettingsView.h"
#include "calendar/shell/RootView.h"
#include "calendar/shell/SheetHost.h"
#include "calendar/shell/TesselCalendarMenu.h"
#include "calendar/shell/TesselCalendarWindow.h"
#include "calendar/store/EventStore.h"
#include "kits/feedback/FeedbackForm.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "kits/feedback/FeedbackTestKit.h"
#include "kits/feedback/FeedbackView.h"
#include "kits/feedback/IdeaNudge.h"
#include "kits/feedback/IdeaNudgeCard.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Spring.h"
#include "support/VdirFixture.h"

#include <QTest>

#include <ctime>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;

namespace {
const QDateTime feedbackNow = QDateTime(QDate(2026, 3, 11), QTime(9, 0), Qt::UTC);

// A configured hub in a fresh home with the calendar folder of the fixtures, and the calendar window
// over it, on screen with its home view.
class FeedbackWindowWorld
{
public:
    FeedbackWindowWorld() : clock(feedbackNow)
    {
        QVERIFY(test::VdirFixture::install(EventStore::mainRoot()));
    }
    ~FeedbackWindowWorld() { FeedbackReporter::setWaitScaleForTests(1); }

    // The nudge is due: five sessions over five days, nothing shown yet; its waits a hundredth as long.
    static void makeTheNudgeDue()
    {
        FeedbackReporter::setWaitScaleForTests(0.01);
        Defaults::standard().setValue(IdeaNudge::prefix() + QStringLiteral("firstSeen"),
                                      double(feedbackNow.toSecsSinceEpoch() - 5 * 86400));
        Defaults::standard().setValue(IdeaNudge::prefix() + QStringLiteral("sessions"), 5.0);
    }

    HomeView *open(const QSize &size = QSize(1280, 860))
    {
        window = std::make_unique<TesselCalendarWindow>();
        window->resize(size);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        const auto home = [this] { return qobject_cast<HomeView *>(window->root()->content()); };
        return QTest::qWaitFor([&home] { return home() != nullptr; }, 20000) ? home() : nullptr;
    }

    [[nodiscard]] FeedbackView *composer() const
    {
        return qobject_cast<FeedbackView *>(window->sheets()->top());
    }

    test::FeedbackWorld feedback;
    Clock::Override clock;
    std::unique_ptr<TesselCalendarWindow> window;
};
} // namespace

class tst_WindowFeedback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        HomeView::install();
        HomeView::setLaunchArgumentsForTests(QStringList{QStringLiteral("app"), QStringLiteral("-noTour")});
    }
    void settingsRowsOpenTheComposerForTheirIntent_data();
    void settingsRowsOpenTheComposerForTheirIntent();
    void theIdeaNudgeCountsTheSessionAndShowsOverTheHome_data();
    void theIdeaNudgeCountsTheSessionAndShowsOverTheHome();
};

void tst_WindowFeedback::settingsRowsOpenTheComposerForTheirIntent_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<FeedbackIntent>("intent");
    QTest::addRow("share an idea") << "Share an idea" << FeedbackIntent(FeedbackIntent::idea);
    QTest::addRow("report a problem opens a bug report")
        << "Report a problem" << FeedbackIntent(FeedbackIntent::bug);
}

void tst_WindowFeedback::settingsRowsOpenTheComposerForTheirIntent()
{
    QFETCH(QString, row);
    QFETCH(FeedbackIntent, intent);
    FeedbackWindowWorld world;
    QVERIFY(world.open());
    TesselCalendarMenu::settings();
    SheetHost *sheets = world.window->sheets();
    QTRY_VERIFY(qobject_cast<SettingsView *>(sheets->top()));
    auto *settings = qobject_cast<SettingsView *>(sheets->top());
    SettingsRowLabel *pressed = nullptr;
    for (QWidget *widget : settings->column()->card(QStringLiteral("Feedback"))->rows()) {
        auto *label = qobject_cast<SettingsRowLabel *>(widget);
        if (label && label->title() == row) pressed = label;
    }
    QVERIFY(pressed);
    QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());

    // The composer for the row's intent, a sheet of the window over the settings sheet, with the
    // picture of the window taken first.
    QTRY_VERIFY_WITH_TIMEOUT(world.composer(), 20000);
    FeedbackView *composer = world.composer();
    QCOMPARE(composer->state().intent, intent);
    QVERIFY(composer->state().screenshot.has_value());
    QCOMPARE(sheets->count(), 2);
    QVERIFY(sheets->covered(settings));
    QVERIFY(world.window->isVisible());

    // Its close button ends that sheet only; the same row opens it again.
    FeedbackSymbol *close = composer->form()->closeButton();
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    QTRY_COMPARE(sheets->count(), 1);
    QCOMPARE(sheets->top(), settings);
    QVERIFY(world.window->isVisible());
    QTest::mouseClick(pressed, Qt::LeftButton, {}, pressed->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(world.composer(), 20000);
    QCOMPARE(world.composer()->state().intent, intent);
    // Escape ends it too.
    QTest::keyClick(world.composer(), Qt::Key_Escape);
    QTRY_COMPARE(sheets->top(), settings);
}

void tst_WindowFeedback::theIdeaNudgeCountsTheSessionAndShowsOverTheHome_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("bottomBar");
    QTest::addRow("wide") << QSize(1280, 860) << false;
    QTest::addRow("portrait, above the bottom bar") << QSize(820, 860) << true;
}

void tst_WindowFeedback::theIdeaNudgeCountsTheSessionAndShowsOverTheHome()
{
    QFETCH(QSize, size);
    QFETCH(bool, bottomBar);
    FeedbackWindowWorld world;
    FeedbackWindowWorld::makeTheNudgeDue();
    Spring::Stepped frames;
    HomeView *home = world.open(size);
    QVERIFY(home);
    QTRY_COMPARE(home->shownLayout(), bottomBar ? HomeLayout::Kind::portrait : HomeLayout::Kind::wide);
    // Coming on screen counts the session (the last one is long past).
    QTRY_COMPARE(Defaults::standard().doubleOr(IdeaNudge::prefix() + QStringLiteral("sessions"), 0), 6.0);
    QTRY_VERIFY_WITH_TIMEOUT(
        home->findChild<IdeaNudgeCard *>() && home->findChild<IdeaNudgeCard *>()->isVisible(), 20000);
    IdeaNudgeCard *card = home->findChild<IdeaNudgeCard *>();
    QCOMPARE(IdeaNudge::shownAt(), QList<double>{double(feedbackNow.toSecsSinceEpoch())});
    // At the foot of the home view, 18 above its edge or above the bottom bar's row, once it has
    // slid up, and over everything there.
    Spring::stepUntilIdle();
    BottomBar *bar = home->findChild<BottomBar *>();
    QCOMPARE(bar != nullptr, bottomBar);
    const int inset = bar ? home->state().toastInset() : 0;
    QCOMPARE(card->geometry().bottom() + 1, home->height() - 18 - inset);
    QVERIFY(QRect(QPoint(), home->size()).contains(card->geometry()));
    const QPoint middle = card->geometry().center();
    QCOMPARE(home->childAt(middle) == card || card->isAncestorOf(home->childAt(middle)), true);

    // "Share an idea" puts the card away and opens the composer for an idea, without a picture.
    FeedbackProminentButton *share = card->shareButton();
    QTest::mouseClick(share, Qt::LeftButton, {}, share->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(world.composer(), 20000);
    QCOMPARE(world.composer()->state().intent, FeedbackIntent::idea);
    QVERIFY(!world.composer()->state().screenshot.has_value());
    QVERIFY(!card->isVisible());
    QTest::keyClick(world.composer(), Qt::Key_Escape);
    QTRY_COMPARE(world.window->sheets()->count(), 0);
    QVERIFY(world.window->isVisible());
}

QTEST_MAIN(tst_WindowFeedback)
#include "tst_WindowFeedback.moc"
