#include "menubar/clock/MenuBarClock.h"
#include "menubar/kit/GoldSwitch.h"
#include "menubar/kit/KitLabel.h"
#include "menubar/kit/Row.h"
#include "menubar/presence/AppState.h"
#include "menubar/settings/AppearanceSettings.h"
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

QTEST_MAIN(tst_SettingsFullDisk)
#include "tst_SettingsFullDisk.moc"
