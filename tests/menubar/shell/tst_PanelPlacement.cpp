#include "menubar/shell/PanelPlacement.h"

#include <QTest>

using namespace tessel::menubar;

// Where the tray panel opens for icons at the top, at the right edge, at the bottom, and with no icon.
class tst_PanelPlacement : public QObject
{
    Q_OBJECT
private slots:
    void place_data();
    void place();
    void fit_data();
    void fit();
};

void tst_PanelPlacement::place_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<std::optional<QRect>>("icon");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 24, 1600, 976); // a 24-pixel top bar
    QTest::addRow("centred under a top tray icon")
        << QSize(340, 400) << std::optional<QRect>(QRect(800, 0, 24, 24)) << screen << QPoint()
        << QPoint(642, 30);
    QTest::addRow("right edge: 8 px inside the right side")
        << QSize(340, 400) << std::optional<QRect>(QRect(1580, 0, 20, 24)) << screen << QPoint()
        << QPoint(1600 - 340 - 8, 30);
    QTest::addRow("left edge: 8 px inside the left side")
        << QSize(340, 400) << std::optional<QRect>(QRect(0, 0, 20, 24)) << screen << QPoint()
        << QPoint(8, 30);
    QTest::addRow("too wide: the right margin wins")
        << QSize(1700, 400) << std::optional<QRect>(QRect(800, 0, 24, 24)) << screen << QPoint()
        << QPoint(1600 - 1700 - 8, 30);
    QTest::addRow("bottom tray: ends 6 px above the icon")
        << QSize(340, 400) << std::optional<QRect>(QRect(800, 976, 24, 24)) << QRect(0, 0, 1600, 976)
        << QPoint() << QPoint(642, 976 - 6 - 400);
    QTest::addRow("no icon geometry: at the pointer")
        << QSize(340, 400) << std::optional<QRect>() << screen << QPoint(500, 300) << QPoint(330, 306);
    QTest::addRow("an empty icon rectangle counts as none")
        << QSize(340, 400) << std::optional<QRect>(QRect()) << screen << QPoint(500, 300) << QPoint(330, 306);
    // Never off the screen, even for a panel that was not fitted first: the flip above a top icon would
    // start at -1006, so it stays at the available area's top; one flipped above a bottom icon that
    // would start above the screen starts at its top.
    QTest::addRow("too tall for either side of a top icon: the available top")
        << QSize(380, 1000) << std::optional<QRect>(QRect(1580, 0, 20, 24)) << screen << QPoint()
        << QPoint(1600 - 380 - 8, 24);
    QTest::addRow("too tall above a bottom icon: the available top")
        << QSize(340, 990) << std::optional<QRect>(QRect(800, 976, 24, 24)) << QRect(0, 0, 1600, 976)
        << QPoint() << QPoint(642, 0);
    QTest::addRow("a laptop screen with the tray inside the available area")
        << QSize(380, 720) << std::optional<QRect>(QRect(1343, 1, 22, 22)) << QRect(0, 0, 1366, 768)
        << QPoint() << QPoint(1366 - 380 - 8, 29);
}

void tst_PanelPlacement::fit_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<std::optional<QRect>>("icon");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("expected");
    const QRect laptop(0, 0, 1366, 768);
    const std::optional<QRect> topIcon(QRect(1343, 1, 22, 22));
    // Below a top icon: 768 - 8 - (23 + 6) = 731 pixels of room.
    QTest::addRow("short panel unchanged")
        << QSize(380, 400) << topIcon << laptop << QPoint() << QSize(380, 400);
    QTest::addRow("tall panel capped to the room below the icon")
        << QSize(380, 877) << topIcon << laptop << QPoint() << QSize(380, 731);
    // Above a bottom icon at 745: 745 - 6 - 8 = 731 of room, but never more than 744 - 16 = 728.
    QTest::addRow("tall panel capped above a bottom icon")
        << QSize(380, 1765) << std::optional<QRect>(QRect(1343, 745, 22, 22)) << QRect(0, 0, 1366, 744)
        << QPoint() << QSize(380, 728);
    // A tray outside the available area (a reserved strut): the whole area less 8 above and below.
    QTest::addRow("tray above the available area")
        << QSize(380, 1765) << std::optional<QRect>(QRect(1577, 0, 22, 22)) << QRect(0, 24, 1600, 976)
        << QPoint() << QSize(380, 960);
    // No icon: the pointer at 300 leaves 1000 - 8 - 306 = 686 below and 300 - 6 - 32 = 262 above.
    QTest::addRow("at the pointer") << QSize(380, 900) << std::optional<QRect>() << QRect(0, 24, 1600, 976)
                                    << QPoint(500, 300) << QSize(380, 686);
}

void tst_PanelPlacement::fit()
{
    QFETCH(QSize, panel);
    QFETCH(std::optional<QRect>, icon);
    QFETCH(QRect, available);
    QFETCH(QPoint, pointer);
    QFETCH(QSize, expected);
    const QSize fitted = PanelPlacement::fit(panel, icon, available, pointer);
    QCOMPARE(fitted, expected);
    // A fitted panel lies wholly inside the available area.
    QVERIFY(available.contains(QRect(PanelPlacement::place(fitted, icon, available, pointer), fitted)));
}

void tst_PanelPlacement::place()
{
    QFETCH(QSize, panel);
    QFETCH(std::optional<QRect>, icon);
    QFETCH(QRect, available);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, expected);
    QCOMPARE(PanelPlacement::place(panel, icon, available, pointer), expected);
}

QTEST_MAIN(tst_PanelPlacement)
#include "tst_PanelPlacement.moc"
