#include "calendar/shell/Notice.h"
#include "calendar/shell/NoticeToast.h"
#include "menubar/clock/MenuBarClock.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AppearanceSettings.h"
#include "menubar/settings/SettingsSaveNotice.h"
#include "menubar/settings/SettingsWindow.h"
#include "platform/Defaults.h"
#include "platform/SystemLog.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

#include <QApplication>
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

QTEST_MAIN(tst_SettingsFullDisk)
#include "tst_SettingsFullDisk.moc"
