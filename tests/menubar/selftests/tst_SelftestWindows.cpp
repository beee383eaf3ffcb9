#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/selftests/SelftestWindows.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTextStream>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

// The window recipe check and the "--selftest-windows" run without an X11 display: the recipe is read
// from the X server, so here it is not measured and never passes. The X11 side is gui_SelftestWindows.
class tst_SelftestWindows : public QObject
{
    Q_OBJECT

private slots:
    void recipeWithoutADisplayIsNotMeasured();
    void windowsWithoutADisplayIsNotAPass();
    void zoomSettingOffFailsTheAppLink();
};

void tst_SelftestWindows::recipeWithoutADisplayIsNotMeasured()
{
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(-20000, -20000, 800, 600), false));
    QStringList notMeasured;
    QCOMPARE(Selftests::recipeHolds(panel.get(), &notMeasured), QStringList());
    QCOMPARE(notMeasured,
             QStringList{QStringLiteral("no X11 display, so no window's applied hints can be read")});
    QVERIFY(!panel->isVisible());
}

void tst_SelftestWindows::windowsWithoutADisplayIsNotAPass()
{
    test::TempHome home;
    QString text;
    QTextStream out(&text);
    QCOMPARE(Selftests::windows(out), 1);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("two-line clock: ink ")), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(1), QStringLiteral("NOT MEASURED windows: alert panel: no X11 display, so no window's "
                                         "applied hints can be read"));
}

void tst_SelftestWindows::zoomSettingOffFailsTheAppLink()
{
    test::TempHome home;
    AlertController::setOpenZoomInApp(false);
    QString text;
    QTextStream out(&text);
    QCOMPARE(Selftests::windows(out), 1);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // The passcode case fails too: the unchanged https link still carries its passcode.
    QCOMPARE(
        lines.mid(2),
        (QStringList{
            QStringLiteral("FAIL windows: zoom app link: https://us02web.zoom.us/j/81234567890?pwd=Qz7.k-m"),
            QStringLiteral("FAIL windows: an odd password must be dropped, not passed on")}));
}

QTEST_MAIN(tst_SelftestWindows)
#include "tst_SelftestWindows.moc"
