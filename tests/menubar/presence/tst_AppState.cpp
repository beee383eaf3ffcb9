/*
 * Checks AppState through instances made in a temporary home, with stored values put into Defaults
 * before the instance is made. Setters are then judged by what they leave behind: the getter, the
 * change signal, the stored key, the recorded counters and the alert controller's ticks. The
 * counters and the controller are shared by the process, so a test clears the former and takes a
 * starting value of the latter before it calls a setter.
 */
#include "kits/diagnostics/Stats.h"
#include "menubar/alerts/AlertController.h"
#include "menubar/presence/AppState.h"
#include "menubar/presence/LoginItemGate.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// The menu bar face's state: what a fresh instance reads, and what its setters store and count.
class tst_AppState : public QObject
{
    Q_OBJECT
private slots:
    void freshInstanceDefaults();
    void storedValuesAreRead_data();
    void storedValuesAreRead();
    void setMacOnStoresCountsAndTicks_data();
    void setMacOnStoresCountsAndTicks();
    void alertStyleStoresAndCountsEvenWhenUnchanged();
    void setLoginOffOnRefusedCopyStillMarksApplied();
};

void tst_AppState::freshInstanceDefaults()
{
    // Nothing is stored in this home, so the values below are the built-in defaults. It is
    // declared before the state and therefore outlives it.
    test::TempHome home;
    auto state = AppState::makeForTesting();
    QCOMPARE(state->macOn(), false);
    QCOMPARE(state->quietOnCall(), true);
    QCOMPARE(state->zoomInApp(), true);
    QCOMPARE(state->alertStyle(), QStringLiteral("card"));
    QCOMPARE(state->menuText(), true);
    QCOMPARE(state->loginKnown(), false);
    QCOMPARE(state->loginOn(), false);
    QCOMPARE(state->supportCode(), QString());
    QCOMPARE(state->supportFailed(), false);
    QCOMPARE(state->sending(), false);
}

// A switch that is on by default is turned off only by a stored boolean false. A number or a text
// under its key is ignored, and the default stays.
void tst_AppState::storedValuesAreRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addRow("alerts on this computer stored true")
        << "alertsOnThisMac" << QVariant(true) << "macOn" << QVariant(true);
    QTest::addRow("quiet on call stored false")
        << "quietOnCall" << QVariant(false) << "quietOnCall" << QVariant(false);
    QTest::addRow("quiet on call stored as a number reads true")
        << "quietOnCall" << QVariant(0) << "quietOnCall" << QVariant(true);
    QTest::addRow("zoom stored as text reads true")
        << "openZoomInApp" << QVariant(QStringLiteral("no")) << "zoomInApp" << QVariant(true);
    QTest::addRow("style stored full") << "alertStyle" << QVariant(QStringLiteral("full")) << "alertStyle"
                                       << QVariant(QStringLiteral("full"));
    QTest::addRow("menu text stored false")
        << "menuBarShowsNext" << QVariant(false) << "menuText" << QVariant(false);
    QTest::addRow("menu text stored as a number reads true")
        << "menuBarShowsNext" << QVariant(0) << "menuText" << QVariant(true);
    // This row tells ignoring from converting: QVariant would convert the text "false" to false,
    // while the expected value is true.
    QTest::addRow("menu text stored as text reads true")
        << "menuBarShowsNext" << QVariant(QStringLiteral("false")) << "menuText" << QVariant(true);
}

void tst_AppState::storedValuesAreRead()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    test::TempHome home;
    Defaults::standard().setValue(key, stored);
    auto state = AppState::makeForTesting();
    // Read by name through Qt's property system, so one function serves all rows. A name that is
    // not a property gives an invalid QVariant and fails the compare.
    QCOMPARE(state->property(property.toLatin1().constData()), expected);
}

void tst_AppState::setMacOnStoresCountsAndTicks_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("counted");
    // The lists are compared in order: the alerts counter comes first, the onboarding step second.
    QTest::addRow("on counts the onboarding step too")
        << true << QStringList{QStringLiteral("alerts.on"), QStringLiteral("funnel:onboarding:turned-on")};
    QTest::addRow("off counts only alerts.off") << false << QStringList{QStringLiteral("alerts.off")};
}

void tst_AppState::setMacOnStoresCountsAndTicks()
{
    QFETCH(bool, on);
    QFETCH(QStringList, counted);
    test::TempHome home;
    // Stored as the opposite of the row's value, so setMacOn() makes a real change and the signal
    // is due exactly once.
    Defaults::standard().setValue(QStringLiteral("alertsOnThisMac"), !on);
    auto state = AppState::makeForTesting();
    QSignalSpy changed(state.get(), &AppState::macOnChanged);
    Stats::clearRecorded();
    const int ticksBefore = AlertController::shared().ticks();
    state->setMacOn(on);
    QCOMPARE(state->macOn(), on);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Defaults::standard().boolValue(QStringLiteral("alertsOnThisMac")), std::optional(on));
    QCOMPARE(Stats::recorded(), counted);
    // The alert controller has to be ticked once by the setter itself, for switching off as well
    // as on.
    QCOMPARE(AlertController::shared().ticks(), ticksBefore + 1);
}

void tst_AppState::alertStyleStoresAndCountsEvenWhenUnchanged()
{
    test::TempHome home;
    auto state = AppState::makeForTesting();
    QSignalSpy changed(state.get(), &AppState::alertStyleChanged);
    Stats::clearRecorded();
    // Choosing the same style again sends no signal, but it is stored and counted. Together with
    // the change to "full" below, that makes two counters and one signal.
    state->setAlertStyle(QStringLiteral("card")); // the value it already has
    QCOMPARE(changed.count(), 0);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("alertStyle")),
             std::optional(QStringLiteral("card")));
    state->setAlertStyle(QStringLiteral("full"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(AlertController::style(), QStringLiteral("full"));
    QCOMPARE(Stats::recorded(),
             (QStringList{QStringLiteral("rules.change"), QStringLiteral("rules.change")}));
}

void tst_AppState::setLoginOffOnRefusedCopyStillMarksApplied()
{
    test::TempHome home;
    LoginItemGate::setTestPath(QString()); // the build folder: may not ask
    auto state = AppState::makeForTesting();
    // This copy may not ask for the login state, so it stays unknown. The choice still has to be
    // recorded as applied, because the once-only default does nothing when it finds that mark and
    // so cannot switch login on later.
    state->setLogin(false);
    QCOMPARE(state->loginKnown(), false);
    QCOMPARE(state->loginOn(), false);
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(LoginDefault::appliedKey)),
             std::optional(true));
}

QTEST_MAIN(tst_AppState)
#include "tst_AppState.moc"
