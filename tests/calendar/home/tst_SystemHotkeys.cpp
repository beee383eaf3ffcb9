/*
 * Checks which digits SystemHotkeys reports as held by the desktop's own shortcuts, and which
 * settings program it starts to change them. Ready-made records, KDE config text and GNOME
 * accelerator strings are all brought into one record form and judged by the same
 * takenControlDigits call, so each source is compared as a plain list of digits. The last two
 * tests change environment variables and static test hooks, which belong to the whole process, and
 * put them back as their final steps so the next test starts from the real desktop.
 */
#include "calendar/home/SystemHotkeys.h"
#include "support/TempHome.h"

#include <QStandardPaths>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// Builds one record in the nested form the tests need: value, then parameters, with enabled beside
// value. An invalid QVariant leaves the enabled key out altogether, which lets the "no enabled"
// row differ from the "disabled" row, where the key is present and false.
QVariantMap hotkeyOne(const QVariant &enabled, const QVariantList &parameters)
{
    QVariantMap record{{QStringLiteral("value"), QVariantMap{{QStringLiteral("parameters"), parameters}}}};
    if (enabled.isValid()) record.insert(QStringLiteral("enabled"), enabled);
    return record;
}
} // namespace

class tst_SystemHotkeys : public QObject
{
    Q_OBJECT
private slots:
    void takenDigits_data();
    void takenDigits();
    void kdeBindings();
    void gnomeAccelerators_data();
    void gnomeAccelerators();
    void liveRecordsByDesktop();
    void opensTheDesktopsSettings();
};

void tst_SystemHotkeys::takenDigits_data()
{
    // QTest checks the type of each cell against its column, so the rows have to wrap their maps
    // in std::optional<QVariantMap> explicitly; a bare map would not match.
    QTest::addColumn<std::optional<QVariantMap>>("records");
    QTest::addColumn<QList<int>>("digits");
    // The middle number decides the digit: with the same outer numbers, 19 gives 2 in this table,
    // 18 gives 1 and 25 gives 9.
    const QVariantList two{65535, 19, 262144};
    QTest::addRow("none") << std::optional<QVariantMap>() << QList<int>{};
    QTest::addRow("2 taken") << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(true, two)}})
                             << QList<int>{2};
    QTest::addRow("disabled") << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(false, two)}})
                              << QList<int>{};
    QTest::addRow("no enabled") << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(QVariant(), two)}})
                                << QList<int>{};
    QTest::addRow("with another modifier")
        << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(true, {65535, 19, 786432})}})
        << QList<int>{};
    QTest::addRow("the 0 key") << std::optional<QVariantMap>(
                                      QVariantMap{{"a", hotkeyOne(true, {65535, 29, 262144})}})
                               << QList<int>{};
    QTest::addRow("two numbers") << std::optional<QVariantMap>(
                                        QVariantMap{{"a", hotkeyOne(true, {65535, 18})}})
                                 << QList<int>{};
    // The text must not count as a position: with "x" left out, the numbers are 65535, 25 and
    // 262144, which read as 9.
    QTest::addRow("text among the numbers")
        << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(true, {65535, "x", 25, 262144})}})
        << QList<int>{9};
    // Records a and b both give 2 and c gives 1, so the result is 1 and 2 with no repeat.
    QTest::addRow("twice the same digit")
        << std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(true, two)},
                                                  {"b", hotkeyOne(true, two)},
                                                  {"c", hotkeyOne(true, {65535, 18, 262144})}})
        << QList<int>{1, 2};
    // Entries that are not maps at all, here a number and an empty list, must be passed over
    // rather than end the reading.
    QTest::addRow("not a record") << std::optional<QVariantMap>(QVariantMap{{"a", 3}, {"b", QVariantList{}}})
                                  << QList<int>{};
}

void tst_SystemHotkeys::takenDigits()
{
    QFETCH(std::optional<QVariantMap>, records);
    QFETCH(QList<int>, digits);
    // Sorted before comparing, so the expected lists can be written in rising order whatever order
    // values() hands them out in.
    QList<int> taken = SystemHotkeys::takenControlDigits(records).values();
    std::sort(taken.begin(), taken.end());
    QCOMPARE(taken, digits);
}

void tst_SystemHotkeys::kdeBindings()
{
    // The first field between commas is the binding in force, and tabs part its alternatives.
    // Desktop 2 has Alt+2 there, and entry 7 has Alt+7, so 2 and 7 are taken. Desktop 3 has Alt+3
    // in its second field, desktop 4 adds Ctrl, and the last line is a comment, so none of these
    // counts.
    const QString text =
        QStringLiteral("[kwin]\n"
                       "Switch to Desktop 2=Alt+2\\tMeta+F2,Ctrl+F2,Switch to Desktop 2\n"
                       "Switch to Desktop 3=none,Alt+3,Switch to Desktop 3\n"
                       "Switch to Desktop 4=Ctrl+Alt+4,none,Switch to Desktop 4\n"
                       "[plasmashell]\n"
                       "activate task manager entry 7=Alt+7,Meta+7,Activate Task Manager Entry 7\n"
                       "# Alt+5=comment\n");
    // The literal above holds a backslash followed by the letter t; this turns the pair into a
    // real tab before the text is parsed.
    QString withTabs = text;
    withTabs.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    QList<int> taken = SystemHotkeys::takenControlDigits(SystemHotkeys::kdeRecords(withTabs)).values();
    std::sort(taken.begin(), taken.end());
    QCOMPARE(taken, (QList<int>{2, 7}));
}

void tst_SystemHotkeys::gnomeAccelerators_data()
{
    QTest::addColumn<QString>("accelerator");
    QTest::addColumn<QList<int>>("digits");
    QTest::addRow("alt 1") << "<Alt>1" << QList<int>{1};
    QTest::addRow("mod1 9") << "<Mod1>9" << QList<int>{9};
    QTest::addRow("super alt 2") << "<Super><Alt>2" << QList<int>{};
    QTest::addRow("ctrl alt 2") << "<Primary><Alt>2" << QList<int>{};
    QTest::addRow("alt 0") << "<Alt>0" << QList<int>{};
    QTest::addRow("alt F2") << "<Alt>F2" << QList<int>{};
    QTest::addRow("empty") << "" << QList<int>{};
}

void tst_SystemHotkeys::gnomeAccelerators()
{
    QFETCH(QString, accelerator);
    QFETCH(QList<int>, digits);
    QVariantMap records;
    // An accelerator without a record leaves the map empty, so a refusal by gnomeRecord and one by
    // takenControlDigits both show up as no digits.
    if (const std::optional<QVariantMap> record = SystemHotkeys::gnomeRecord(accelerator))
        records.insert(QStringLiteral("x"), *record);
    QCOMPARE(SystemHotkeys::takenControlDigits(records).values(), digits);
}

void tst_SystemHotkeys::liveRecordsByDesktop()
{
    test::TempHome home;
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    QFile file(config + QStringLiteral("/kglobalshortcutsrc"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[kwin]\nSwitch to Desktop 3=Alt+3,none,Switch to Desktop 3\n");
    file.close();
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QCOMPARE(SystemHotkeys::takenControlDigits().values(), QList<int>{3});
    // A desktop we cannot read holds none.
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    QVERIFY(SystemHotkeys::takenControlDigits().isEmpty());
    // A test's records stand in for the desktop's.
    SystemHotkeys::setRecordsForTests(
        std::optional<QVariantMap>(QVariantMap{{"a", hotkeyOne(true, {65535, 21, 262144})}}));
    QCOMPARE(SystemHotkeys::takenControlDigits().values(), QList<int>{4});
    SystemHotkeys::setRecordsForTests(std::nullopt);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

void tst_SystemHotkeys::opensTheDesktopsSettings()
{
    test::TempHome home;
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    const QString bin = home.file(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QStringList started;
    // Notes the command line instead of starting anything. The lambda holds a reference to the
    // local list, so the starter must be cleared before this method returns.
    SystemHotkeys::setStarterForTests([&started](const QString &program, const QStringList &arguments) {
        started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
    });
    // With bin as the whole search path, programs installed on the machine cannot be found, and
    // the empty folder must start nothing.
    qputenv("PATH", bin.toLocal8Bit());
    SystemHotkeys::openKeyboardShortcuts();
    QVERIFY(started.isEmpty());
    QFile kde(bin + QStringLiteral("/systemsettings"));
    QVERIFY(kde.open(QIODevice::WriteOnly));
    kde.close();
    // An empty file that may be executed is enough to be found; it never runs, because the starter
    // above takes the call.
    kde.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    SystemHotkeys::openKeyboardShortcuts();
    QCOMPARE(started, QStringList{"systemsettings kcm_keys"});
    QFile gnome(bin + QStringLiteral("/gnome-control-center"));
    QVERIFY(gnome.open(QIODevice::WriteOnly));
    gnome.close();
    gnome.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    SystemHotkeys::openKeyboardShortcuts();
    // With both programs present on a GNOME desktop, GNOME's own is preferred; systemsettings was
    // taken before because it was the one program there.
    QCOMPARE(started.last(), QStringLiteral("gnome-control-center keyboard"));
    SystemHotkeys::setStarterForTests({});
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

QTEST_MAIN(tst_SystemHotkeys)
#include "tst_SystemHotkeys.moc"
