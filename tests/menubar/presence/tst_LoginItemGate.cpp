/*
 * Checks launch at login from three sides: which paths count as an app folder, how an autostart
 * entry is read, and what the once-only default does on a launch. installCopy() builds a fake
 * installed copy in a temporary home and points the gate at it; without it the gate sees the test
 * binary and refuses. resultAfterApply() then runs the default and waits for the result text it
 * keeps in Defaults. The applied mark carries the outcome from one launch to the next: it is
 * stored after a success and left out after a refusal or failure, so that a later launch tries
 * again.
 */
#include "menubar/presence/AppState.h"
#include "menubar/presence/LoginItemGate.h"
#include "platform/Defaults.h"
#include "platform/LoginItem.h"
#include "platform/SystemLog.h"
#include "support/TempHome.h"

#include <QFile>
#include <QMutex>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// Launch at login: which copies may touch the autostart entry, and the once-only default.
class tst_LoginItemGate : public QObject
{
    Q_OBJECT
private slots:
    // The path is kept by the gate and not by this object, so it is emptied after each test;
    // buildFolderWaitsAndWritesNothing needs the gate to see the real binary.
    void cleanup() { LoginItemGate::setTestPath(QString()); }
    void appParents_data();
    void appParents();
    void autostartStatus_data();
    void autostartStatus();
    void buildFolderWaitsAndWritesNothing();
    void installedCopyRegistersOnce();
    void alreadyEnabledIsLeftAsItWas();
    void personsOffHolds();
    void failedRegistrationRetriesNextLaunch();

private:
    // An installed copy under the temporary home's ~/.local/opt, with an executable binary; the gate
    // takes it as the running copy.
    static QString installCopy(const test::TempHome &home);
    // Starts the once-only default and returns the result text it stores, or an empty text after
    // recording a failure.
    static QString resultAfterApply();
};

QString tst_LoginItemGate::installCopy(const test::TempHome &home)
{
    const QString folder = home.home() + QStringLiteral("/.local/opt/tessel-calendar");
    const QString binary = home.file(QStringLiteral("home/.local/opt/tessel-calendar/bin/tessel-calendar"));
    QFile file(binary);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The home is passed along with the folder because the copy lies under that home's .local/opt,
    // not the real one.
    LoginItemGate::setTestPath(folder, home.home());
    return binary;
}

QString tst_LoginItemGate::resultAfterApply()
{
    const QString key = QString::fromLatin1(LoginDefault::resultKey);
    // An older result would end the wait below at once and be returned as the new one.
    Defaults::standard().remove(key);
    LoginDefault::applyOnce();
    // The result may arrive after applyOnce() has returned, so events are run until the key
    // appears.
    if (!QTest::qWaitFor([&] { return Defaults::standard().contains(key); }, tessel::test::mustComeMs))
        QTest::qFail("the login item's result was never kept", __FILE__, __LINE__);
    return Defaults::standard().stringOr(key, QString());
}

// Gives the parent of each tessel-calendar component that counts. One counts as the last
// component, or when its own bin/tessel-calendar follows: in the second row the first gives /opt
// and the last gives /opt/tessel-calendar/bin.
void tst_LoginItemGate::appParents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("parents");
    QTest::addRow("the app folder itself") << "/opt/tessel-calendar" << QStringList{"/opt"};
    QTest::addRow("its binary counts the app folder and, as last component, the bin folder")
        << "/opt/tessel-calendar/bin/tessel-calendar" << QStringList{"/opt", "/opt/tessel-calendar/bin"};
    QTest::addRow("a folder of that name with other contents is not an app folder")
        << "/opt/tessel-calendar/lib/x" << QStringList{};
    QTest::addRow("the first component of a relative path is never counted")
        << "tessel-calendar" << QStringList{};
}

void tst_LoginItemGate::appParents()
{
    QFETCH(QString, path);
    QFETCH(QStringList, parents);
    QCOMPARE(LoginItemGate::appParents(path), parents);
}

// The %1 in an entry is replaced by the path of the installed binary. Being switched off and
// starting another copy give the same status, requiresApproval; notFound is for an entry that
// names this copy when its binary is gone.
void tst_LoginItemGate::autostartStatus_data()
{
    QTest::addColumn<QString>("entry"); // empty: no entry
    QTest::addColumn<bool>("binaryExists");
    QTest::addColumn<int>("status");
    using S = LoginItem::Status;
    QTest::addRow("no entry") << QString() << true << int(S::notRegistered);
    QTest::addRow("entry starting this copy") << "Exec=\"%1\"\n" << true << int(S::enabled);
    QTest::addRow("entry switched off") << "Exec=\"%1\"\nHidden=true\n" << true << int(S::requiresApproval);
    // The path stands without quotes here, so both ways of writing the Exec line have to be
    // understood.
    QTest::addRow("entry switched off the GNOME way") << "Exec=%1\nX-GNOME-Autostart-enabled=false\n"
                                                      << true << int(S::requiresApproval);
    QTest::addRow("entry starting another copy") << "Exec=/usr/bin/other --x\n"
                                                 << true << int(S::requiresApproval);
    QTest::addRow("entry whose program is gone") << "Exec=\"%1\"\n" << false << int(S::notFound);
}

void tst_LoginItemGate::autostartStatus()
{
    QFETCH(QString, entry);
    QFETCH(bool, binaryExists);
    QFETCH(int, status);
    test::TempHome home;
    const QString binary = installCopy(home);
    if (!binaryExists) QFile::remove(binary);
    if (!entry.isEmpty()) {
        // The file closes at the end of this block, which writes out its contents before the
        // status is read.
        QFile file(home.file(QStringLiteral("home/.config/autostart/tessel-calendar.desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(("[Desktop Entry]\nType=Application\n" + entry.arg(binary)).toUtf8());
    }
    QCOMPARE(int(LoginItem::status(QStringLiteral("tessel-calendar"), binary)), status);
}

void tst_LoginItemGate::buildFolderWaitsAndWritesNothing()
{
    test::TempHome home;
    QStringList logged;
    // Guards the list in case lines are logged from another thread while the test is running.
    QMutex loggedLock;
    SystemLog::setTap([&](const QString &line) {
        QMutexLocker lock(&loggedLock);
        logged.append(line);
    });
    // The test binary itself runs from the build folder.
    QVERIFY(!LoginItemGate::mayAsk());
    const QString result = resultAfterApply();
    QVERIFY2(result.startsWith(QStringLiteral("waiting: this copy is not the installed one \u00B7 20")),
             qPrintable(result));
    // Waiting must not leave the mark, or the installed copy would later find the default already
    // applied and never register.
    QVERIFY(!Defaults::standard().contains(QString::fromLatin1(LoginDefault::appliedKey)));
    QVERIFY(!QFile::exists(LoginItem::entryPath(QStringLiteral("tessel-calendar"))));
    // Asking the gate directly is refused as well: it reports that it did not ask, and no entry is
    // written.
    QVERIFY(!LoginItemGate::registerItem().asked);
    QVERIFY(!QFile::exists(LoginItem::entryPath(QStringLiteral("tessel-calendar"))));
    (void)LoginItemGate::status();
    // Taken out before the list is read and before the locals it refers to go out of scope.
    SystemLog::setTap(nullptr);
    QMutexLocker lock(&loggedLock);
    // Each refusal is logged once per operation and item, however often it is asked.
    QCOMPARE(
        logged.filter(QStringLiteral("[login-gate] skipped status mainApp: not an installed copy")).size(),
        1);
    QCOMPARE(logged.filter(QStringLiteral("[login-gate] skipped register mainApp")).size(), 1);
}

void tst_LoginItemGate::installedCopyRegistersOnce()
{
    test::TempHome home;
    const QString binary = installCopy(home);
    const QString result = resultAfterApply();
    QVERIFY2(result.startsWith(QStringLiteral("registered (asked true): enabled \u00B7 ")),
             qPrintable(result));
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(LoginDefault::appliedKey)),
             std::optional(true));
    QFile entry(LoginItem::entryPath(QStringLiteral("tessel-calendar")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The entry quotes the path and adds the switch by which PersonGate::launchedAtLogin() tells a
    // login start from a person's.
    QVERIFY(entry.readAll().contains(("Exec=\"" + binary + "\" -launchedAtLogin\n").toUtf8()));
    // Once applied, later launches do nothing at all.
    Defaults::standard().remove(QString::fromLatin1(LoginDefault::resultKey));
    LoginDefault::applyOnce();
    // Something that must not happen cannot be polled for; the wait gives a second run time to
    // store a result, which would then be found below.
    QTest::qWait(200);
    QVERIFY(!Defaults::standard().contains(QString::fromLatin1(LoginDefault::resultKey)));
}

void tst_LoginItemGate::alreadyEnabledIsLeftAsItWas()
{
    test::TempHome home;
    const QString binary = installCopy(home);
    // Registers the entry directly, without the gate, so the default finds it enabled. The call's
    // result tests false when it succeeds.
    QVERIFY(!LoginItem::registerEntry(QStringLiteral("tessel-calendar"), binary,
                                      QStringLiteral("Tessel Calendar")));
    const QString result = resultAfterApply();
    QVERIFY2(result.startsWith(QStringLiteral("left as it was: enabled \u00B7 ")), qPrintable(result));
    // Finding the entry enabled settles the default just as registering it does, so the mark is
    // stored here too.
    QCOMPARE(Defaults::standard().boolValue(QString::fromLatin1(LoginDefault::appliedKey)),
             std::optional(true));
}

void tst_LoginItemGate::personsOffHolds()
{
    test::TempHome home;
    installCopy(home);
    auto state = AppState::makeForTesting();
    // From an installed copy the gate may ask, so the state becomes known; switching off below
    // also removes the entry file.
    state->setLogin(true);
    QVERIFY(state->loginKnown());
    QVERIFY(state->loginOn());
    state->setLogin(false);
    QVERIFY(state->loginKnown());
    QVERIFY(!state->loginOn());
    QVERIFY(!QFile::exists(LoginItem::entryPath(QStringLiteral("tessel-calendar"))));
    // The next launch's default does not turn it back on.
    Defaults::standard().remove(QString::fromLatin1(LoginDefault::resultKey));
    // setLogin() has already left the applied mark, so this call has to return without registering
    // anything.
    LoginDefault::applyOnce();
    QTest::qWait(200);
    QVERIFY(!QFile::exists(LoginItem::entryPath(QStringLiteral("tessel-calendar"))));
}

void tst_LoginItemGate::failedRegistrationRetriesNextLaunch()
{
    test::TempHome home;
    const QString binary = installCopy(home);
    // The gate still takes the folder as an installed copy, so it does ask, and the failure comes
    // from the registration itself, not from a refusal as in the build folder.
    QFile::remove(binary); // the service refuses: nothing to start
    const QString result = resultAfterApply();
    QVERIFY2(result.startsWith(QStringLiteral("register failed, will retry next launch: ")),
             qPrintable(result));
    // With no mark stored, the next launch goes through the registration again.
    QVERIFY(!Defaults::standard().contains(QString::fromLatin1(LoginDefault::appliedKey)));
}

QTEST_MAIN(tst_LoginItemGate)
#include "tst_LoginItemGate.moc"
