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
