// The feedback hub's ways in, reached as a person reaches them in the calendar window: the settings
// sheet's two feedback rows (the idea nudge is not one of them). The composer opens as a sheet of the
// window, over what is already there.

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
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "kits/feedback/FeedbackTestKit.h"
#include "kits/feedback/FeedbackView.h"
#include "kits/feedback/IdeaNudge.h"
#include "kits/feedback/IdeaNudgeCard.h"
#include "kits/feedback/IdeaNudgeModifier.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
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
        if (!QTest::qWaitForWindowExposed(window.get(), tessel::test::mustComeMs)) return nullptr;
        const auto home = [this] { return qobject_cast<HomeView *>(window->root()->content()); };
        return QTest::qWaitFor([&home] { return home() != nullptr; }, tessel::test::mustComeMs) ? home()
                                                                                                : nullptr;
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
    void theHomeViewCarriesNoIdeaNudge_data();
    void theHomeViewCarriesNoIdeaNudge();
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

void tst_WindowFeedback::theHomeViewCarriesNoIdeaNudge_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<HomeLayout::Kind>("layout");
    QTest::addRow("wide") << QSize(1280, 860) << HomeLayout::Kind::wide;
    QTest::addRow("portrait, with the bottom bar") << QSize(820, 860) << HomeLayout::Kind::portrait;
}

// The program offers the nudge to hosts but puts it on no view of its own: with the nudge due, the
// home view on screen shows no card, and the one showing the rule allows goes to a host that carries
// the nudge, shown after the home view.
void tst_WindowFeedback::theHomeViewCarriesNoIdeaNudge()
{
    QFETCH(QSize, size);
    QFETCH(HomeLayout::Kind, layout);
    FeedbackWindowWorld world;
    FeedbackWindowWorld::makeTheNudgeDue();
    HomeView *home = world.open(size);
    QVERIFY(home);
    QTRY_COMPARE(home->shownLayout(), layout);

    QWidget host;
    host.resize(480, 320);
    IdeaNudgeModifier *hosted = feedbackIdeaNudge(&host);
    host.show();
    QTRY_VERIFY_WITH_TIMEOUT(!IdeaNudge::shownAt().isEmpty(), 20000);
    QVERIFY(hosted->visible());
    QCOMPARE(IdeaNudge::shownAt(), QList<double>{double(feedbackNow.toSecsSinceEpoch())});
    QVERIFY(home->findChildren<IdeaNudgeModifier *>().isEmpty());
    QVERIFY(world.window->findChildren<IdeaNudgeCard *>().isEmpty());
    QVERIFY(world.window->isVisible());
}

QTEST_MAIN(tst_WindowFeedback)
#include "tst_WindowFeedback.moc"
