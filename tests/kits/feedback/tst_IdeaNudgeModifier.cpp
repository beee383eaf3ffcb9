/*
 * Drives the nudge through real host widgets and the event loop. Most tests build a ModifierWorld,
 * attach the nudge with feedbackIdeaNudge() and only then show the host, since showing is what
 * starts the session count and the wait for the card. Waits are shortened while the clock is
 * overridden with a fixed moment, so timers run out quickly yet recorded times can be compared
 * exactly. Two further tests look at the card itself: how it draws the service's text and where it
 * sits on the host.
 */
#include "FeedbackTestKit.h"
#include "kits/feedback/FeedbackProminentButton.h"
#include "kits/feedback/FeedbackReporter.h"
#include "kits/feedback/FeedbackSheet.h"
#include "kits/feedback/FeedbackSymbol.h"
#include "kits/feedback/FeedbackView.h"
#include "kits/feedback/IdeaNudge.h"
#include "kits/feedback/IdeaNudgeCard.h"
#include "kits/feedback/IdeaNudgeModifier.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Spring.h"
#include "support/ShotFolder.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace tessel;

namespace {
const QDateTime nudgeNow = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);

// A hub in a fresh home whose nudge is due (five sessions over five days, nothing shown), waits a
// hundredth as long, and a 460-wide host not yet on screen.
class ModifierWorld
{
public:
    // With due set to false the counters stay unwritten, as on a first start. The body runs after
    // the feedback member is built, so the keys written here carry the prefix of that configured
    // hub.
    explicit ModifierWorld(bool due = true) : clock(nudgeNow)
    {
        // The scale is shared by the whole process, which is why the destructor sets it back to 1.
        FeedbackReporter::setWaitScaleForTests(0.01);
        if (due) {
            Defaults::standard().setValue(IdeaNudge::prefix() + QStringLiteral("firstSeen"),
                                          double(nudgeNow.toSecsSinceEpoch() - 5 * 86400));
            Defaults::standard().setValue(IdeaNudge::prefix() + QStringLiteral("sessions"), 5.0);
        }
        host = std::make_unique<QWidget>();
        host->resize(460, 580);
        auto *layout = new QVBoxLayout(host.get());
        layout->addWidget(new QLabel(QStringLiteral("Settings"), host.get()));
    }
    ~ModifierWorld() { FeedbackReporter::setWaitScaleForTests(1); }

    // Gives 0 for a missing key too, so a comparison with 0.0 holds whether the counter was never
    // written or was written as zero.
    [[nodiscard]] double number(const char *name) const
    {
        return Defaults::standard().doubleOr(IdeaNudge::prefix() + QString::fromLatin1(name), 0);
    }

    // The order of these members matters. They are destroyed from last to first, so the host, with
    // the nudge attached to it, goes while the clock override and the hub's home still exist.
    test::FeedbackWorld feedback;
    Clock::Override clock;
    std::unique_ptr<QWidget> host;
};

// Puts the tests' own waits through the same scale as the reporter's, so both stay in step if the
// scale is changed. At 0.01, a wait of 8000 ms comes down to about 80 ms.
int scaled(int ms)
{
    return FeedbackReporter::scaledWait(ms);
}
} // namespace

// The idea nudge's card on a host: when it comes and goes, and what its two buttons do.
class tst_IdeaNudgeModifier : public QObject
{
    Q_OBJECT
private slots:
    void aDueNudgeShowsAfterEightSecondsForTwentyFive();
    void aHostHiddenBeforeTheShowingRecordsNothing();
    void aNudgeNotDueShowsNothing();
    void aHostShownBeforeTheHubIsConfiguredCountsUnderItsKey();
    void notNowRecordsADismissal();
    void shareAnIdeaOpensTheIdeaSheetWithoutAPicture();
    void theServicesLineIsPlainText();
    void looks();
};

void tst_IdeaNudgeModifier::aDueNudgeShowsAfterEightSecondsForTwentyFive()
{
    ModifierWorld world;
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    QList<bool> changes;
    // Connected before the host is shown, so the first change cannot be missed.
    connect(nudge, &IdeaNudgeModifier::visibleChanged, this, [&changes](bool v) { changes.append(v); });
    world.host->show();
    // Five sessions were stored, and showing the host adds the sixth.
    QTRY_COMPARE(world.number("sessions"), 6.0); // the session is noted as the host shows
    QVERIFY(!nudge->visible());
    QVERIFY(IdeaNudge::shownAt().isEmpty());
    // Twenty times the scaled wait is only an upper bound for slow machines; the check ends as
    // soon as the card is up.
    QTRY_VERIFY_WITH_TIMEOUT(nudge->visible(), scaled(IdeaNudgeModifier::showAfterMs) * 20);
    QCOMPARE(IdeaNudge::shownAt(), QList<double>{double(nudgeNow.toSecsSinceEpoch())});
    QVERIFY(nudge->card()->isVisible());
    QCOMPARE(nudge->card()->lineText(), Feedback::rewards().copy.settings_line);
    QTRY_VERIFY_WITH_TIMEOUT(!nudge->visible(), scaled(IdeaNudgeModifier::visibleMs) * 20);
    // Waited for separately, because visible() turns false before the card widget itself is
    // hidden.
    QTRY_VERIFY(!nudge->card()->isVisible());
    QCOMPARE(changes, (QList<bool>{true, false}));
    // A card that leaves when its time is up does not count as a dismissal; only the button does
    // that.
    QCOMPARE(world.number("dismissals"), 0.0);
}

void tst_IdeaNudgeModifier::aHostHiddenBeforeTheShowingRecordsNothing()
{
    ModifierWorld world;
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    world.host->show();
    // A quarter of the wait is long enough for the wait to have begun and short enough that the
    // card has not come yet.
    QTest::qWait(scaled(IdeaNudgeModifier::showAfterMs) / 4);
    world.host->hide();
    // Three times the full wait, so a timer that kept running after the hide would have fired by
    // now and left a show time behind.
    QTest::qWait(scaled(IdeaNudgeModifier::showAfterMs) * 3);
    QVERIFY(!nudge->visible());
    QVERIFY(IdeaNudge::shownAt().isEmpty());
    // A host that goes away altogether ends it the same way.
    auto other = std::make_unique<QWidget>();
    other->resize(460, 300);
    feedbackIdeaNudge(other.get());
    other->show();
    other.reset();
    QTest::qWait(scaled(IdeaNudgeModifier::showAfterMs) * 3);
    QVERIFY(IdeaNudge::shownAt().isEmpty());
}

void tst_IdeaNudgeModifier::aNudgeNotDueShowsNothing()
{
    ModifierWorld world(false);
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    world.host->show();
    QTest::qWait(scaled(IdeaNudgeModifier::showAfterMs) * 3);
    QVERIFY(!nudge->visible());
    QVERIFY(!nudge->card()->isVisible());
    QVERIFY(IdeaNudge::shownAt().isEmpty());
    // The session is counted even though the nudge is not due; otherwise a new installation could
    // never reach the number of sessions it needs.
    QCOMPARE(world.number("sessions"), 1.0);
}

void tst_IdeaNudgeModifier::aHostShownBeforeTheHubIsConfiguredCountsUnderItsKey()
{
    ModifierWorld world;
    // Changes the key alone and leaves the rest of the configuration as the world set it up.
    const auto setAppKey = [](const QString &key) {
        Feedback::configure([key](FeedbackConfiguration &configuration) { configuration.appKey = key; });
    };
    // The name a counter would get with an empty application key: the prefix then has two dots in
    // a row. Finding it stored would mean a session was noted too early.
    const QString bare = QStringLiteral("kestrano.fbnudge..sessions");
    // As at launch: the window shows first, the same sequence then gives the hub its key.
    setAppKey({});
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    world.host->show();
    // Comes straight after show(), before the test lets the event loop run, so the count that
    // starts on a later turn must already find the key.
    setAppKey(QStringLiteral("tesselcalendar"));
    QTRY_COMPARE(world.number("sessions"), 6.0);
    QVERIFY(!Defaults::standard().contains(bare));
    QTRY_VERIFY(nudge->visible());
    // A hub that never gets its key keeps no counters and shows nothing.
    auto other = std::make_unique<QWidget>();
    other->resize(460, 300);
    setAppKey({});
    feedbackIdeaNudge(other.get());
    other->show();
    QCoreApplication::processEvents(); // the turn on which the timeline would start
    QVERIFY(!Defaults::standard().contains(bare));
    // The key has to be back before the next line, because number() builds its key name from the
    // current prefix.
    setAppKey(QStringLiteral("tesselcalendar"));
    QCOMPARE(world.number("sessions"), 6.0);
}

void tst_IdeaNudgeModifier::notNowRecordsADismissal()
{
    ModifierWorld world;
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    world.host->show();
    QTRY_VERIFY(nudge->visible());
    QCOMPARE(nudge->card()->notNowButton()->accessibleName(), QStringLiteral("Not now"));
    QTest::mouseClick(nudge->card()->notNowButton(), Qt::LeftButton);
    // The click ends the showing at once, but the card widget may take longer to go, hence the
    // waiting check further down.
    QVERIFY(!nudge->visible());
    QCOMPARE(world.number("dismissals"), 1.0);
    QCOMPARE(world.number("lastDismissAt"), double(nudgeNow.toSecsSinceEpoch()));
    QTRY_VERIFY(!nudge->card()->isVisible());
    QCOMPARE(nudge->sheet(), nullptr);
}

void tst_IdeaNudgeModifier::shareAnIdeaOpensTheIdeaSheetWithoutAPicture()
{
    ModifierWorld world;
    IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
    QWidget *openedOver = nullptr;
    // Stands in for the real sheet: it notes the host it was opened over and moves the composer
    // into a plain widget, where findChild() can reach it.
    FeedbackSheet::setOpener([&openedOver](QWidget *host, QWidget *content, std::function<void()>) {
        openedOver = host;
        auto *sheet = new QWidget;
        content->setParent(sheet);
        return sheet;
    });
    world.host->show();
    QTRY_VERIFY(nudge->visible());
    QTest::mouseClick(nudge->card()->shareButton(), Qt::LeftButton);
    // The opener holds a reference to the local openedOver. A failing QVERIFY returns from the
    // test at once, so the opener is taken out ahead of the checks below and cannot outlive that
    // variable.
    FeedbackSheet::setOpener({});
    QVERIFY(!nudge->visible());
    QVERIFY(!nudge->card()->isVisible()); // at once, no animation
    QCOMPARE(openedOver, world.host.get());
    QVERIFY(nudge->sheet());
    auto *composer = nudge->sheet()->findChild<FeedbackView *>();
    QVERIFY(composer);
    QCOMPARE(composer->state().intent, FeedbackIntent::idea);
    QCOMPARE(composer->state().screenshot, std::nullopt);
    QCOMPARE(world.number("dismissals"), 0.0);
    delete nudge->sheet();
}

void tst_IdeaNudgeModifier::theServicesLineIsPlainText()
{
    test::FeedbackWorld feedback;
    // The rewards copy as the feedback service sent it, markup and all.
    const QString line = QStringLiteral("Earn <b>$20</b><br>up to <i>$100</i> &amp; more");
    const QJsonObject copy{{QStringLiteral("settings_line"), line},
                           {QStringLiteral("sheet_line"), QStringLiteral("Sheet.")},
                           {QStringLiteral("confirm_bug"), QStringLiteral("Bug lands at")},
                           {QStringLiteral("confirm_idea"), QStringLiteral("Idea lands at")}};
    const QJsonObject rewards{{QStringLiteral("base_usd"), 20},
                              {QStringLiteral("max_usd"), 100},
                              {QStringLiteral("source"), QStringLiteral("spring")},
                              {QStringLiteral("copy"), copy}};
    Defaults::standard().setValue(QStringLiteral("kestrano.fb.rewards.tesselcalendar"),
                                  QJsonDocument(rewards).toJson(QJsonDocument::Compact));
    // Proves that the stored copy is the one in use. Without this, the checks below could run on
    // some other line that holds no markup.
    QCOMPARE(Feedback::rewards().copy.settings_line, line);
    IdeaNudgeCard card;
    card.resize(460, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card, tessel::test::mustComeMs));
    QCOMPARE(card.lineText(), line);
    QLabel *shown = nullptr;
    // QLabel::text() returns the string as it was set, whatever the format, so this finds the
    // label but does not prove how it is drawn. The height and the pixel comparison below do that.
    for (QLabel *label : card.findChildren<QLabel *>())
        if (label->text() == line) shown = label;
    QVERIFY(shown);
    // Shown as written: one line of its characters, no bold, no break.
    const QFontMetrics metrics(shown->font());
    // At this width the literal characters fit on one line. Read as rich text, the <br> would
    // force a second line and bring the height to about two line spacings.
    QVERIFY(shown->heightForWidth(metrics.horizontalAdvance(line) + 8) < 2 * metrics.lineSpacing());
    QImage plain(shown->size(), QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    shown->render(&plain);
    // Font, palette, wrapping and size are copied from the label on the card, so a difference in
    // the images can come only from how the text is read. Both images start out transparent for
    // the same reason.
    QLabel reference(line);
    reference.setTextFormat(Qt::PlainText);
    reference.setFont(shown->font());
    reference.setPalette(shown->palette());
    reference.setWordWrap(true);
    reference.resize(shown->size());
    QImage expected(shown->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    reference.render(&expected);
    QCOMPARE(plain, expected);
}

void tst_IdeaNudgeModifier::looks()
{
    test::ShotFolder folder(QStringLiteral("idea-nudge"));
    for (const bool dark : {false, true}) {
        // Set before the world is built, so the host and the card are created under the appearance
        // being pictured.
        Appearance::shared().setOverride(dark);
        ModifierWorld world;
        QPalette colours = world.host->palette();
        colours.setColor(QPalette::Window, dark ? QColor(0x2A, 0x2A, 0x2C) : QColor(0xEC, 0xEC, 0xEC));
        world.host->setPalette(colours);
        world.host->setAutoFillBackground(true);
        world.host->resize(460, 300);
        IdeaNudgeModifier *nudge = feedbackIdeaNudge(world.host.get());
        // Puts the springs under manual control before the host is shown, so the card's entrance
        // moves by steps and not by elapsed time.
        Spring::Stepped stepped;
        world.host->show();
        QTRY_VERIFY(nudge->visible());
        // Runs the entrance to its end; measured earlier, the card could still be on its way to
        // its place.
        Spring::stepUntilIdle();
        const QRect card = nudge->card()->geometry();
        // QRect::bottom() is top plus height minus 1, so in a host 300 high a gap of 0 would give
        // 299. The extra 1 accounts for that.
        QCOMPARE(card.bottom(), world.host->height() - 1 - IdeaNudgeModifier::bottomGap);
        QVERIFY(card.left() >= 0 && card.right() < world.host->width());
        // Nothing of the card is cut: its layout fits the width it was given.
        QVERIFY(nudge->card()->width() >= nudge->card()->minimumSizeHint().width());
        world.host->grab().save(folder.file(dark ? QStringLiteral("dark.png") : QStringLiteral("light.png")));
        // The override is shared by the process, so it is lifted before the next round and the
        // next test.
        Appearance::shared().setOverride(std::nullopt);
    }
}

QTEST_MAIN(tst_IdeaNudgeModifier)
#include "tst_IdeaNudgeModifier.moc"
