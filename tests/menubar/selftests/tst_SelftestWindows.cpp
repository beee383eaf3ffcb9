#include "menubar/alerts/AlertController.h"
#include "menubar/alerts/AlertPanel.h"
#include "menubar/selftests/SelftestWindows.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTextStream>

#include <memory>

using namespace tessel;
using namespace tessel::menubar;

// The window recipe check and the "--selftest-windows" run.
class tst_SelftestWindows : public QObject
{
    Q_OBJECT

private slots:
    void recipe_data();
    void recipe();
    void plainWindowsFailTheRecipe();
    void windowsPassesWithTheInformationLineFirst();
    void zoomSettingOffFailsTheAppLink();
};

void tst_SelftestWindows::recipe_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<unsigned>("behavior");
    QTest::addColumn<QStringList>("problems");
    QTest::addRow("the panel holds") << 1000 << 337u << QStringList{};
    QTest::addRow("level 999") << 999 << 337u
                               << QStringList{QStringLiteral("level 999 is below the screen saver level")};
    QTest::addRow("two behaviours missing, in table order")
        << 1000 << (337u & ~1u & ~16u)
        << QStringList{QStringLiteral("missing canJoinAllSpaces"), QStringLiteral("missing stationary")};
    QTest::addRow("no behaviour at all")
        << 2000 << 0u
        << QStringList{QStringLiteral("missing canJoinAllSpaces"),
                       QStringLiteral("missing fullScreenAuxiliary"), QStringLiteral("missing stationary"),
                       QStringLiteral("missing ignoresCycle")};
}

void tst_SelftestWindows::recipe()
{
    QFETCH(int, level);
    QFETCH(unsigned, behavior);
    QFETCH(QStringList, problems);
    std::unique_ptr<AlertPanel> panel(AlertPanel::make(QRect(-20000, -20000, 800, 600), false));
    panel->setWindowLevel(level);
    panel->setCollectionBehavior(behavior);
    QCOMPARE(Selftests::recipeHolds(panel.get()), problems);
    QVERIFY(!panel->isVisible());
}

void tst_SelftestWindows::plainWindowsFailTheRecipe()
{
    QWidget titled;
    titled.setWindowFlags(Qt::Window | Qt::WindowTitleHint);
    const QStringList problems = Selftests::recipeHolds(&titled);
    QCOMPARE(problems.first(), QStringLiteral("level 0 is below the screen saver level"));
    QVERIFY(problems.contains(QStringLiteral("activates the app")));
    QVERIFY(problems.contains(QStringLiteral("visible to screen sharing")));
    QVERIFY(problems.contains(QStringLiteral("restorable")));
    QVERIFY(!problems.contains(QStringLiteral("cannot take the keyboard")));

    // The banner cannot take the keyboard, and sits at its lower level.
    std::unique_ptr<AlertPanel> banner(AlertPanel::make(QRect(0, 0, 380, 64), true));
    QCOMPARE(Selftests::recipeHolds(banner.get()),
             (QStringList{QStringLiteral("level 25 is below the screen saver level"),
                          QStringLiteral("cannot take the keyboard")}));
}

void tst_SelftestWindows::windowsPassesWithTheInformationLineFirst()
{
    test::TempHome home;
    QString text;
    QTextStream out(&text);
    QCOMPARE(Selftests::windows(out), 0);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("two-line clock: ink ")), qPrintable(lines.at(0)));
    QCOMPARE(
        lines.at(1),
        QStringLiteral(
            "PASS windows: alert recipe holds (decoy refused), join links stay on https or the Zoom app"));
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
        lines.mid(1),
        (QStringList{
            QStringLiteral("FAIL windows: zoom app link: https://us02web.zoom.us/j/81234567890?pwd=Qz7.k-m"),
            QStringLiteral("FAIL windows: an odd password must be dropped, not passed on")}));
}

QTEST_MAIN(tst_SelftestWindows)
#include "tst_SelftestWindows.moc"
