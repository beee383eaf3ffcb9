#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "calendar/shell/ShellDelay.h"
#include "calendar/store/EventStore.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/presence/PersonGate.h"
#include "menubar/settings/AppearanceSettings.h"
#include "menubar/settings/SettingsSaveNotice.h"
#include "menubar/settings/SettingsWindow.h"
#include "menubar/shell/AppDelegate.h"
#include "menubar/shell/MainWindow.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/VdirFixture.h"

#include <QApplication>
#include <QFile>
#include <QTest>

TESSEL_PRIVATE_MOUNTS()

using namespace tessel;
using namespace tessel::menubar;

// A setting changed in the settings window while the disk is full: the switch and the program keep
// the new value for the run, the settings file stays byte for byte, and one log line gives the
// sentence; once there is room again the next change writes it.
class tst_SettingsFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void changeStaysInMemoryAndTheFileAsItWas();
    void theWindowSaysSoOncePerRunOfFailures();
    void aFailureAtLaunchIsSaidWhenThePersonLooks_data();
    void aFailureAtLaunchIsSaidWhenThePersonLooks();
};

namespace {
Row *fullDiskRow(QWidget *page, const QString &label)
{
    QApplication::processEvents();
    for (Row *r : page->findChildren<Row *>())
        if (r->isVisibleTo(page) && r->labelWidget()->text() == label) return r;
    return nullptr;
}
} // namespace

void tst_SettingsFullDisk::changeStaysInMemoryAndTheFileAsItWas()
{
    test::TempHome home;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(defaults.sync());
    const QString file = defaults.filePath();
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();
    QVERIFY(before.contains(file));
    QStringList logged;
    SystemLog::setTap([&logged](const QString &line) {
        if (line.startsWith(QLatin1String("settings:"))) logged.append(line);
    });

    const std::unique_ptr<AppState> state = AppState::makeForTesting();
    AppearanceSettings page(*state);
    page.show();
    const QString label = QStringLiteral("Show the next meeting in the menu bar");
    QVERIFY(fullDiskRow(&page, label));
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    // The write due on the next turn of the loop, made now.
    const bool synced = defaults.sync();
    QCOMPARE(disk.files(), before);
    QVERIFY(!synced);
    const QString sentence = QStringLiteral("The disk is full: defaults.json was not saved.");
    QCOMPARE(defaults.lastWriteError(), sentence);
    // The program goes on with the change.
    QCOMPARE(defaults.boolValue(QLatin1String(MenuBarClock::pillKey)), std::optional<bool>(false));
    QVERIFY(!qobject_cast<GoldSwitch *>(fullDiskRow(&page, label)->trailing())->isChecked());
    QVERIFY(!fullDiskRow(&page, QStringLiteral("Countdown")));
    // A second change on the full disk: still the file as it was, and no second line.
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    QVERIFY(!defaults.sync());
    QCOMPARE(disk.files(), before);
    QCOMPARE(
        logged,
        QStringList{QStringLiteral("settings: %1 Its changes stay in memory for this run.").arg(sentence)});

    // Room again: the next write carries every change made meanwhile.
    disk.makeRoom();
    QTest::mouseClick(fullDiskRow(&page, label)->trailing(), Qt::LeftButton);
    QVERIFY(defaults.sync());
    QVERIFY(defaults.lastWriteError().isEmpty());
    const std::optional<QVariantMap> written = Defaults::parse(disk.files().value(file));
    QVERIFY(written);
    QCOMPARE(written->value(QLatin1String(MenuBarClock::pillKey)), QVariant(false));
    QCOMPARE(written->value(QStringLiteral("clock.owner")), QVariant(true));
    SystemLog::setTap({});
}

// The settings window on a full disk: a change that cannot be saved is said at the window's foot, as a
// refused event save is in the calendar window, once for a run of failures; a change saved ends the
// run, and the next failure is said again.
void tst_SettingsFullDisk::theWindowSaysSoOncePerRunOfFailures()
{
    test::TempHome home;
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(defaults.sync());
    test::FullDisk disk(home.home());
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    SettingsSaveNotice::install(); // as the application does at launch
    QStringList said;
    calendar::Notice::setAnnouncer([&said](const QString &sentence) { said.append(sentence); });
    SettingsWindow::shared().show(SettingsTab::appearance);
    QWidget *window = SettingsWindow::shared().window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *toast = window->findChild<calendar::NoticeToast *>();
    QVERIFY(toast);
    QVERIFY(!toast->isVisible());
    QVERIFY(disk.fill());
    const QMap<QString, QByteArray> before = disk.files();
    const QString label = QStringLiteral("Show the next meeting in the menu bar");
    const QString sentence = QStringLiteral("The disk is full: your settings were not saved.");

    QVERIFY(fullDiskRow(window, label));
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    // The write due on the next turn of the loop fails, and the window says so.
    QTRY_VERIFY_WITH_TIMEOUT(toast->isVisible(), 20000);
    QCOMPARE(toast->accessibleName(), sentence);
    QCOMPARE(toast->lines().join(QLatin1Char(' ')), sentence);
    QCOMPARE(said, QStringList{sentence});
    QCOMPARE(disk.files(), before);

    // A second change on the full disk, and the retry the quit makes: nothing more is said.
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QVERIFY(!defaults.sync());
    QVERIFY(!defaults.sync());
    QCoreApplication::processEvents();
    QCOMPARE(said, QStringList{sentence});

    // Room again: the next change is saved, and a later failure is a new run, said again.
    disk.makeRoom();
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QVERIFY(defaults.sync());
    QVERIFY(defaults.lastWriteError().isEmpty());
    QVERIFY(disk.fill());
    QTest::mouseClick(fullDiskRow(window, label)->trailing(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, 20000);
    QCOMPARE(said.last(), sentence);
    window->hide();
    calendar::Notice::setAnnouncer({});
}

void tst_SettingsFullDisk::aFailureAtLaunchIsSaidWhenThePersonLooks_data()
{
    QTest::addColumn<QString>("where");
    QTest::addRow("the tray panel") << "panel";
    QTest::addRow("the calendar window") << "calendar window";
    QTest::addRow("the settings window") << "settings window";
}

// A launch at login on a full disk: the settings it changes cannot be saved while only the tray icon
// shows. The person is told when they first look (the tray panel or a window), not into the void at
// launch; and once there is room again the changes are saved with nothing more done.
void tst_SettingsFullDisk::aFailureAtLaunchIsSaidWhenThePersonLooks()
{
    QFETCH(QString, where);
    test::TempHome home;
    QVERIFY(test::VdirFixture::install(calendar::EventStore::mainRoot()));
    Defaults &defaults = Defaults::standard();
    defaults.setValue(QStringLiteral("clock.owner"), true);
    QVERIFY(defaults.sync());
    const QString file = defaults.filePath();
    test::FullDisk disk(home.home(), 4 * 1024 * 1024);
    if (!disk.mounted()) QSKIP(qPrintable(disk.error()));
    Defaults::reopenAll();
    QVERIFY(disk.fill());
    // A notice of an earlier case has had its time.
    QTRY_VERIFY_WITH_TIMEOUT(!calendar::Notice::shared().text(), 20000);
    calendar::ShellDelay::Timeline timeline;
    QStringList said;
    calendar::Notice::setAnnouncer([&said](const QString &sentence) { said.append(sentence); });
    const std::function<bool()> personWas = PersonGate::isActive();
    PersonGate::isActive() = [] { return false; };
    auto delegate = std::make_unique<AppDelegate>();
    delegate->pointer = [] { return QPoint(500, 300); };
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();

    // A setting the launch changes, due on the loop's next turn: the disk refuses it.
    defaults.setValue(QStringLiteral("weather.on"), true);
    QTRY_VERIFY_WITH_TIMEOUT(!defaults.lastWriteError().isEmpty(), 20000);
    // Long past the time any notice shows; no window was there to show one.
    timeline.advance(2 * calendar::Notice::undoShownMs);
    QVERIFY(!delegate->window() || !delegate->window()->isVisible());
    QVERIFY(said.isEmpty());

    // The person looks.
    QWidget *looked = nullptr;
    if (where == QLatin1String("panel")) {
        delegate->togglePanel();
        looked = delegate->panel();
    } else if (where == QLatin1String("calendar window")) {
        delegate->showMainWindow();
        looked = delegate->window();
    } else {
        SettingsWindow::shared().show(SettingsTab::appearance);
        looked = SettingsWindow::shared().window();
    }
    QVERIFY(looked);
    const QString sentence = QStringLiteral("The disk is full: your settings were not saved.");
    const auto toldThere = [&] {
        for (const calendar::NoticeToast *toast : looked->findChildren<calendar::NoticeToast *>())
            if (toast->isVisible() && toast->lines().join(QLatin1Char(' ')) == sentence) return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(toldThere(), 20000);
    QCOMPARE(said, QStringList{sentence});

    // Room again: what the launch changed is saved without another change.
    disk.makeRoom();
    const auto saved = [&] {
        QFile f(file);
        const std::optional<QVariantMap> values =
            Defaults::parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        return values && values->value(QStringLiteral("weather.on")) == QVariant(true);
    };
    QTRY_VERIFY_WITH_TIMEOUT(saved(), 20000);
    QVERIFY(defaults.lastWriteError().isEmpty());
    QCOMPARE(said, QStringList{sentence});
    timeline.advance(calendar::Notice::plainShownMs);
    QVERIFY(!calendar::Notice::shared().text());

    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->hide();
    delegate.reset();
    PersonGate::isActive() = personWas;
    calendar::Notice::setAnnouncer({});
}

QTEST_MAIN(tst_SettingsFullDisk)
#include "tst_SettingsFullDisk.moc"
