/*
 * Checks the banner's texts, size and buttons, and the pressed looks of the button styles
 * PressStyle, ChipStyle and QuietStyle. Clicks are sent to the real buttons and gathered in a
 * CallLog, while looks are judged by comparing pixels of grabbed images. If TESSEL_SHOT_DIR is
 * set, the last test also saves its banners as pictures.
 */
#include "menubar/alerts/BannerView.h"
#include "menubar/kit/ChipStyle.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/QuietStyle.h"
#include "menubar/kit/Theme.h"

#include <QDir>
#include <QTest>

using namespace tessel::menubar;

namespace {
// Does nothing unless the variable names a folder. The folder has to exist already, since saving a
// pixmap does not create it.
void saveBannerShot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("TESSEL_SHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name));
}

// Records which action ran, in order. The actions keep a pointer to this object, so it has to stay
// in place and outlive the banner that holds them.
struct CallLog
{
    QStringList calls;
    AlertActions actions()
    {
        AlertActions act;
        act.join = [this] { calls << QStringLiteral("join"); };
        act.snooze = [this](double) { calls << QStringLiteral("snooze"); };
        act.open = [this] { calls << QStringLiteral("open"); };
        act.dismiss = [this] { calls << QStringLiteral("dismiss"); };
        return act;
    }
};
} // namespace

class tst_BannerView : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void withoutJoinOnlyCloseFollows();
    void buttonsCallOnlyTheirAction();
    void pressShrinksAndDarkens();
    void chipLooksTheSameOnHover();
    void quietStyleDimsWhilePressed();
    void renders();
};

// An empty expected text does not mean that nothing is shown: it tells texts() to look for a cut
// ending in an ellipsis, since the exact cut depends on the font.
void tst_BannerView::texts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("countdown");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownCountdown");
    QTest::addRow("plain") << "Standup"
                           << "in 2:30"
                           << "Standup"
                           << "in 2:30";
    QTest::addRow("empty title shows Event") << ""
                                             << "in 1:00"
                                             << "Event"
                                             << "in 1:00";
    // Eighty of the widest capitals cannot fit on one line of a 380 pixel banner in a readable
    // font size.
    const QString longText = QString(80, u'W');
    QTest::addRow("long title is cut to one line") << longText << "in 1:00"
                                                   << ""
                                                   << "in 1:00";
    QTest::addRow("long countdown is cut to one line") << "Standup" << longText << "Standup"
                                                       << "";
}

void tst_BannerView::texts()
{
    QFETCH(QString, title);
    QFETCH(QString, countdown);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownCountdown);
    BannerView banner(title, countdown, QStringLiteral("Join Zoom"), AlertActions());
    QCOMPARE(banner.width(), 380);
    QCOMPARE(banner.sizeHint().width(), 380);
    if (shownTitle.isEmpty()) {
        QVERIFY(banner.shownTitle().endsWith(QChar(0x2026)));
        // An ellipsis added to the whole title would also pass the line above, so the text must
        // have become shorter as well.
        QVERIFY(banner.shownTitle().size() < title.size());
    } else {
        QCOMPARE(banner.shownTitle(), shownTitle);
    }
    if (shownCountdown.isEmpty()) {
        QVERIFY(banner.shownCountdown().endsWith(QChar(0x2026)));
    } else {
        QCOMPARE(banner.shownCountdown(), shownCountdown);
    }
    // The text never runs under the join button.
    QVERIFY(banner.joinButton()->geometry().left() > 14 + 8 + 12);
}

void tst_BannerView::withoutJoinOnlyCloseFollows()
{
    BannerView banner(QStringLiteral("Standup"), QStringLiteral("in 2:30"), std::nullopt, AlertActions());
    QVERIFY(!banner.joinButton());
    // The join button must not exist at all, not merely be hidden.
    QVERIFY(banner.findChildren<PressStyle *>().isEmpty());
    QCOMPARE(banner.width(), 380);
    QCOMPARE(banner.closeButton()->size(), QSize(26, 26));
    // QRect::right() is the last pixel inside, so one is added to get the edge: 372, which leaves
    // 8 pixels to the banner's side.
    QCOMPARE(banner.closeButton()->geometry().right() + 1, 380 - 8);
    QCOMPARE(banner.closeButton()->accessibleName(), QStringLiteral("Dismiss reminder"));
    // New values can add a join button to a banner that was built without one, so the pointer has
    // to be fetched again afterwards.
    banner.setValues(QStringLiteral("Standup"), QStringLiteral("in 2:29"), QStringLiteral("Join Meet"));
    QVERIFY(banner.joinButton());
    QCOMPARE(banner.joinButton()->text(), QStringLiteral("Join Meet"));
}

void tst_BannerView::buttonsCallOnlyTheirAction()
{
    // Declared before the banner, so it is destroyed after it and the actions never point at a
    // dead log.
    CallLog log;
    BannerView banner(QStringLiteral("Standup"), QStringLiteral("in 2:30"), QStringLiteral("Join Zoom"),
                      log.actions());
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner, tessel::test::mustComeMs));
    // A click on a button must not move the keyboard focus to the banner.
    for (QWidget *b : banner.findChildren<QAbstractButton *>())
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QCOMPARE(banner.findChildren<QAbstractButton *>().size(), 2);

    // (13, 13) is the middle of the 26 by 26 close button.
    QTest::mouseClick(banner.closeButton(), Qt::LeftButton, {}, QPoint(13, 13));
    QCOMPARE(log.calls, QStringList{"dismiss"});
    // Emptied after each click, so that the next comparison sees only what the next click caused.
    log.calls.clear();
    QTest::mouseClick(banner.joinButton(), Qt::LeftButton, {}, banner.joinButton()->rect().center());
    QCOMPARE(log.calls, QStringList{"join"});
    log.calls.clear();
    // The rest of the banner is not a control.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(60, banner.height() / 2));
    QCOMPARE(log.calls, QStringList());
}

// Compares the same two points at rest and fully pressed: one at the left edge for the shrink, one
// inside for the darker fill.
void tst_BannerView::pressShrinksAndDarkens()
{
    PressStyle::Look look;
    look.font.setPixelSize(13);
    look.text = Theme::Alert::onGold();
    look.fill = Theme::Alert::gold();
    look.padX = 12;
    look.padY = 6;
    look.minFrame = QSizeF(300, 20); // wide, so the shrink moves the edge by several pixels
    PressStyle button(QStringLiteral("Join Zoom"), look);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button, tessel::test::mustComeMs));
    const QImage restImage = button.grab().toImage();
    const QColor rest = restImage.pixelColor(button.width() / 2 + 20, button.height() / 2 - 6);
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    // The press is animated, so the image is taken only once the amount has reached its end.
    QTRY_COMPARE_WITH_TIMEOUT(button.pressAmount(), 1.0, 1000);
    const QImage pressed = button.grab().toImage();
    // Shrunk: the capsule's top edge moved in; darker: its fill lost brightness.
    const int mid = button.height() / 2;
    // At rest, two pixels in at half height is already pure gold. When the capsule shrinks, this
    // point falls outside it, so its red value moves by more than 20.
    QCOMPARE(restImage.pixelColor(2, mid).rgb(), Theme::Alert::gold().rgb());
    QVERIFY(qAbs(pressed.pixelColor(2, mid).red() - Theme::Alert::gold().red()) > 20);
    const QColor inside = pressed.pixelColor(button.width() / 2 + 20, button.height() / 2 - 6);
    QVERIFY2(inside.lightness() < rest.lightness(),
             qPrintable(QStringLiteral("%1 %2").arg(inside.name(), rest.name())));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(button.pressAmount(), 0.0, 1000);
}

// Hovering must leave both the opacity and each pixel alone; only being held down raises the fill
// from 0.09 to 0.2.
void tst_BannerView::chipLooksTheSameOnHover()
{
    ChipStyle chip(QStringLiteral("5 min"));
    chip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chip, tessel::test::mustComeMs));
    QCOMPARE(chip.sizeHint().height(), 44);
    QCOMPARE(chip.fillOpacity(), 0.09);
    const QImage rest = chip.grab().toImage();
    QTest::mouseMove(&chip, chip.rect().center());
    QCOMPARE(chip.fillOpacity(), 0.09);
    QCOMPARE(chip.grab().toImage(), rest);
    // Sets the pressed state directly, so the look is tested without a click.
    chip.setDown(true);
    QCOMPARE(chip.fillOpacity(), 0.2);
    QVERIFY(chip.grab().toImage() != rest);
}

void tst_BannerView::quietStyleDimsWhilePressed()
{
    QuietStyle quiet(QStringLiteral("Open event"));
    QCOMPARE(quiet.sizeHint().height(), 44);
    QVERIFY(quiet.sizeHint().width() > 24);
    // Grabbing paints the widget even though it was never shown, so no wait for a window is
    // needed.
    const QImage rest = quiet.grab().toImage();
    quiet.setDown(true);
    QVERIFY(quiet.grab().toImage() != rest);
}

void tst_BannerView::renders()
{
    BannerView withJoin(QStringLiteral("Design review"), QStringLiteral("in 2:30"),
                        QStringLiteral("Join Zoom"), AlertActions());
    const QImage a = withJoin.grab().toImage();
    QCOMPARE(a.width(), 380);
    // Near the top edge but well away from the corner and the text, so only the ground colour can
    // be there.
    QCOMPARE(a.pixelColor(120, 4).rgb(), Theme::Alert::ground().rgb());
    // The corner lies outside the rounded body and has to stay fully transparent.
    QCOMPARE(qAlpha(a.pixel(0, 0)), 0);
    saveBannerShot(withJoin, QStringLiteral("alert-banner-join.png"));
    BannerView plain(QString(), QStringLiteral("Started 2 min ago"), std::nullopt, AlertActions());
    saveBannerShot(plain, QStringLiteral("alert-banner-plain.png"));
    BannerView longOne(
        QStringLiteral("Quarterly planning with every team lead and the whole leadership group"),
        QStringLiteral("in 1 h 5 min"), QStringLiteral("Join Microsoft Teams"), AlertActions());
    saveBannerShot(longOne, QStringLiteral("alert-banner-long.png"));
    // Long texts and a long join label are fitted into the fixed width and never widen the banner.
    QCOMPARE(longOne.width(), 380);
}

QTEST_MAIN(tst_BannerView)
#include "tst_BannerView.moc"
