/*
 * Checks the rail's widgets from outside: each test builds what it needs on the spot and looks at
 * its geometry, its painted pixels, its content or how often a callback ran. The data functions
 * feed rows to the test of the same name, which runs once per row. Without an active rail, the
 * wrappers must show or hand back the plain view and leave the rail builders uncalled, which
 * counters captured by reference make visible.
 */
#include "calendar/look/Theme.h"
#include "calendar/shell/InnerCameraReserve.h"
#include "calendar/shell/RailAware.h"
#include "calendar/shell/RailButton.h"
#include "calendar/shell/RailIcon.h"
#include "calendar/shell/TesselRail.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using namespace tessel::calendar;

class tst_RailViews : public QObject
{
    Q_OBJECT
private slots:
    void badges_data();
    void badges();
    void onlyTheCircleTakesTheTap_data();
    void onlyTheCircleTakesTheTap();
    void railAwareShowsTheNormalForm();
    void railLeavesTheViewAlone();
    void cameraReserveKeepsThePlace();
};

void tst_RailViews::badges_data()
{
    QTest::addColumn<int>("badge");
    QTest::addColumn<bool>("drawn");
    QTest::addRow("0") << 0 << false;
    QTest::addRow("3") << 3 << true;
    QTest::addRow("120") << 120 << true;
    QTest::addRow("-1") << -1 << false;
}

void tst_RailViews::badges()
{
    QFETCH(int, badge);
    QFETCH(bool, drawn);
    test::TempHome home;
    RailIcon icon(QStringLiteral("line.3.horizontal"), badge);
    QCOMPARE(icon.size(), QSize(49, 48));
    // Of the rows only 3 and 120 give a rect: 0 and -1 both mean no badge.
    const QRectF rect = icon.badgeRect();
    QCOMPARE(!rect.isEmpty(), drawn);
    const QImage picture = icon.grab().toImage();
    const QColor now = Theme::now().resolve(icon.palette());
    // The capsule's colour is at its left end's middle only when a badge is drawn.
    const QPoint probe(drawn ? int(rect.left()) + 3 : 40, drawn ? int(rect.center().y()) : 10);
    // For badge 3 the rect runs from x 32 to 49, so the probe is at x 35, inside the capsule's
    // left end. Without a badge, (40, 10) must not have that colour: both sides are then false.
    QCOMPARE(picture.pixelColor(probe) == now, drawn);
    if (!drawn) return;
    // It hangs from the corner one point right and three down, at least 17 square.
    QCOMPARE(rect.right(), 49.0);
    QCOMPARE(rect.top(), 3.0);
    QVERIFY(rect.height() >= 17);
    if (badge == 3) QCOMPARE(rect.width(), 17.0);
    if (badge == 120) QVERIFY(rect.width() > 17);
    // The symbol stays drawn in the ink colour under it.
    int inked = 0;
    // Counts painted pixels in the 20 by 20 middle that differ from the bottom-left corner pixel,
    // which stands for the background.
    for (int y = 14; y < 34; ++y)
        for (int x = 14; x < 34; ++x)
            inked +=
                picture.pixelColor(x, y).alpha() > 0 && picture.pixelColor(x, y) != picture.pixelColor(0, 47);
    QVERIFY(inked > 20);
}

void tst_RailViews::onlyTheCircleTakesTheTap_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("runs");
    // What counts is the distance from (24, 24): the edge middles are 23 away and run the action,
    // while the corners are 21 across and 21 down, about 29.7 away, and must not.
    QTest::addRow("centre") << QPoint(24, 24) << true;
    QTest::addRow("top edge's middle") << QPoint(24, 1) << true;
    QTest::addRow("left edge's middle") << QPoint(1, 24) << true;
    QTest::addRow("top-left corner") << QPoint(3, 3) << false;
    QTest::addRow("bottom-right corner") << QPoint(45, 45) << false;
}

void tst_RailViews::onlyTheCircleTakesTheTap()
{
    QFETCH(QPoint, at);
    QFETCH(bool, runs);
    test::TempHome home;
    int ran = 0;
    RailButton button(QStringLiteral("Search"), QStringLiteral("magnifyingglass"), 0, [&] { ++ran; });
    button.show();
    QCOMPARE(button.accessibleName(), QStringLiteral("Search"));
    QTest::mouseClick(&button, Qt::LeftButton, {}, at);
    QCOMPARE(ran, runs ? 1 : 0);
}

void tst_RailViews::railAwareShowsTheNormalForm()
{
    int railedBuilt = 0;
    RailAware aware([] { return new QLabel(QStringLiteral("A")); },
                    [&]() -> QWidget * {
                        ++railedBuilt;
                        return new QLabel(QStringLiteral("B"));
                    });
    QVERIFY(!aware.railActive());
    QCOMPARE(qobject_cast<QLabel *>(aware.content())->text(), QStringLiteral("A"));
    QCOMPARE(railedBuilt, 0);
}

void tst_RailViews::railLeavesTheViewAlone()
{
    int built = 0;
    // The view has no parent and comes back as it is, so the test deletes it itself.
    auto *view = new QLabel(QStringLiteral("grid"));
    const auto builder = [&]() -> QWidget * {
        ++built;
        return new QLabel;
    };
    QCOMPARE(tesselRail(view, builder, builder), view);
    QCOMPARE(built, 0);
    delete view;
}

void tst_RailViews::cameraReserveKeepsThePlace()
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // With the layout's default margins the bar would not start at (0, 0) even when the reserve is
    // zero.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QLabel(QStringLiteral("bar"));
    InnerCameraReserve *reserve = tesselClearOfInnerCamera(bar);
    layout->addWidget(reserve);
    host.resize(300, 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host, tessel::test::mustComeMs));
    QCOMPARE(InnerCameraReserve::reserve, 0.0);
    QCOMPARE(bar->mapTo(&host, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(bar->size(), QSize(300, 40));
    // -1 cannot pass for the expected 0.0, so the check also proves that the builder ran during
    // construction.
    qreal given = -1;
    InnerCameraReserve direct([&](qreal width) {
        given = width;
        return new QWidget;
    });
    QCOMPARE(given, 0.0);
}

QTEST_MAIN(tst_RailViews)
#include "tst_RailViews.moc"
