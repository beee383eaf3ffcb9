/*
 * Renders menu lists off screen, saves the pictures and checks them by colour and position. The
 * first test puts a row of every kind in one list and looks for the theme's colours inside the
 * rectangle of the row that should show them, for several themes and appearances. The second
 * checks that a list one row too long keeps its limited height and opens scrolled to its checked
 * row.
 */
#include "calendar/look/TesselTheme.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/CMList.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ShotFolder.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Covers checked, symbol, badge, submenu, disabled and destructive rows over three sections, so
// separators are in the picture too.
QList<CMItem::Section> shotEveryKind()
{
    CMItem checked(QStringLiteral("Week"));
    checked.checked = true;
    checked.key = Qt::Key_2;
    checked.mods = Qt::ControlModifier;
    CMItem symbol(QStringLiteral("Duplicate"));
    symbol.symbol = QStringLiteral("doc.on.doc");
    symbol.key = Qt::Key_D;
    symbol.mods = Qt::ControlModifier | Qt::ShiftModifier;
    CMItem badge(QStringLiteral("Invitations"));
    badge.symbol = QStringLiteral("calendar");
    badge.badge = QStringLiteral("3");
    CMItem submenu(QStringLiteral("Time zone"));
    submenu.symbol = QStringLiteral("globe");
    // One child is enough to make this a row with a submenu.
    submenu.children = {{CMItem(QStringLiteral("Local"))}};
    CMItem disabled(QStringLiteral("Paste"));
    disabled.disabled = true;
    disabled.key = Qt::Key_V;
    disabled.mods = Qt::ControlModifier;
    CMItem destructive(QStringLiteral("Delete event"));
    destructive.symbol = QStringLiteral("trash");
    destructive.destructive = true;
    destructive.key = Qt::Key_Backspace;
    destructive.mods = Qt::ControlModifier;
    return {{checked, symbol}, {badge, submenu, disabled}, {destructive}};
}

// True as soon as one pixel in the rectangle is near the colour. Each channel may differ by up to
// 5, so a red of 200 accepts 195 to 205, which allows for slight blending at the edges of drawn
// shapes. QRect's bottom and right are inside the rectangle, hence <=; an empty one gives false.
bool shotHasColour(const QImage &image, const QColor &colour, const QRect &within)
{
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 6 && std::abs(c.green() - colour.green()) < 6 &&
                std::abs(c.blue() - colour.blue()) < 6)
                return true;
        }
    return false;
}
} // namespace

class tst_MenuShots : public QObject
{
    Q_OBJECT
private slots:
    void everyRowKind_data();
    void everyRowKind();
    void thirteenRowsScroll();
};

void tst_MenuShots::everyRowKind_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::addRow("classic light") << "classic" << false;
    QTest::addRow("classic dark") << "classic" << true;
    QTest::addRow("midnight dark") << "midnight" << true;
}

void tst_MenuShots::everyRowKind()
{
    QFETCH(QString, theme);
    QFETCH(bool, dark);
    test::TempHome home;
    test::ShotFolder shots(QStringLiteral("menus"));
    Defaults::standard().setValue(QString::fromLatin1(TesselTheme::key), theme);
    // Sets light or dark for the rest of the slot and ends with it.
    Appearance::Scope appearance(dark);
    CMList list(shotEveryKind(), 280, [] {});
    // Lights the row as the pointer would, so that its highlight is in the picture.
    list.enter(QStringLiteral("Duplicate"));
    list.show();
    const QImage image = list.grab().toImage();
    QVERIFY(image.save(shots.file(QStringLiteral("list-%1-%2.png").arg(theme, dark ? "dark" : "light"))));
    TesselTheme::activate(theme);
    // The width asked for, or a little more where a row with its shortcut would be cut: every title
    // shows whole.
    QCOMPARE(image.width(), list.listWidth());
    QVERIFY(list.listWidth() >= 280);
    for (const char *title : {"Week", "Duplicate", "Invitations", "Time zone", "Paste", "Delete event"})
        QCOMPARE(list.shownTitle(QString::fromLatin1(title)), QString::fromLatin1(title));
    // The lit row's highlight, the checkmark, the badge's capsule and the destructive title show.
    QVERIFY(
        shotHasColour(image, Theme::accentSoft().resolve(dark), list.rowRect(QStringLiteral("Duplicate"))));
    // Cutting 200 pixels off the right leaves the row's left part, so the accent has to come from
    // the checkmark's side of the row.
    QVERIFY(shotHasColour(image, Theme::accent().resolve(dark),
                          list.rowRect(QStringLiteral("Week")).adjusted(0, 0, -200, 0)));
    QVERIFY(shotHasColour(image, Theme::now().resolve(dark), list.rowRect(QStringLiteral("Invitations"))));
    QVERIFY(shotHasColour(image, Theme::now().resolve(dark), list.rowRect(QStringLiteral("Delete event"))));
    // The counterpart to the two checks above: a row with neither badge nor destructive title
    // lacks this colour, so those matches do not come from the background.
    QVERIFY(!shotHasColour(image, Theme::now().resolve(dark), list.rowRect(QStringLiteral("Week"))));
    // Two pixels in from the corner lies the panel's padding, which shows the bare card.
    QCOMPARE(image.pixelColor(2, 2), Theme::card().resolve(dark));
}

void tst_MenuShots::thirteenRowsScroll()
{
    test::TempHome home;
    test::ShotFolder shots(QStringLiteral("menus"));
    CMItem::Section rows;
    // Thirteen rows of 28 and 12 of padding need 376 pixels, one row more than the 348 the panel
    // allows.
    for (int i = 1; i <= 13; ++i) {
        CMItem row(QStringLiteral("Calendar %1").arg(i));
        // The seventh row's middle lies at 6 + 6 * 28 + 14 = 188 in the content. Bringing it to
        // the panel's middle, 174, takes an offset of 14, which is within the largest possible
        // one, 376 - 348 = 28, so nothing is clamped.
        row.checked = i == 7;
        rows.append(row);
    }
    CMList list({rows}, 280, [] {});
    list.show();
    const QImage image = list.grab().toImage();
    QVERIFY(image.save(shots.file(QStringLiteral("list-13-rows.png"))));
    QCOMPARE(image.height(), 348);
    // Half of 348 is 174. The check after this allows one pixel because QRect::center() rounds
    // down for a row of even height.
    QVERIFY(list.scrollOffset() > 0);
    // The checked row sits in the middle of the panel.
    QVERIFY(std::abs(list.rowRect(QStringLiteral("Calendar 7")).center().y() - 174) <= 1);
}

QTEST_MAIN(tst_MenuShots)
#include "tst_MenuShots.moc"
