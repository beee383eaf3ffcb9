#include "platform/DesktopOpener.h"
#include "support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tessel;

// Opening through the desktop's launcher, with small scripts standing in for `xdg-open`: the answer
// follows how the launcher ends, and never holds the caller up.
class tst_DesktopOpener : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        DesktopOpener::shared().setProgramForTesting({});
        DesktopOpener::shared().setSettleMsForTesting(DesktopOpener::settleMs);
    }
    void answersByHowTheLauncherEnds_data();
    void answersByHowTheLauncherEnds();
    void noAnswerAfterItsReceiverWent();
    void lateFailureIsSaidWhenAsked_data();
    void lateFailureIsSaidWhenAsked();
};

namespace {
// A launcher script; an empty body names a program that does not exist.
QString openerScript(const test::TempHome &home, const QByteArray &body)
{
    const QString path = home.file(QStringLiteral("bin/xdg-open"));
    if (body.isEmpty()) return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

void tst_DesktopOpener::answersByHowTheLauncherEnds_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("settleMs");
    // A launcher that ends is given far longer than any start takes, however busy the machine; one
    // that runs on in the foreground is taken for opened at a settle time it cannot end within.
    QTest::addRow("a handler took it") << QByteArray("exit 0") << true << 20000;
    QTest::addRow("nothing opens such things") << QByteArray("exit 3") << false << 20000;
    QTest::addRow("the launcher is missing") << QByteArray() << false << 20000;
    QTest::addRow("the launcher crashes") << QByteArray("kill -SEGV $$") << false << 20000;
    QTest::addRow("the application runs in the foreground") << QByteArray("exec sleep 5") << true << 300;
}

void tst_DesktopOpener::answersByHowTheLauncherEnds()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, opened);
    QFETCH(int, settleMs);
    const test::TempHome home;
    DesktopOpener &opener = DesktopOpener::shared();
    opener.setProgramForTesting(openerScript(home, script));
    opener.setSettleMsForTesting(settleMs);
    QObject receiver;
    std::optional<bool> answer;
    int answers = 0;
    opener.open(QUrl::fromLocalFile(home.path()), &receiver, [&](bool didOpen) {
        answer = didOpen;
        ++answers;
    });
    // The answer never comes inside the call.
    QVERIFY(!answer);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
    QCOMPARE(*answer, opened);
    QCOMPARE(answers, 1);
}

void tst_DesktopOpener::noAnswerAfterItsReceiverWent()
{
    const test::TempHome home;
    DesktopOpener &opener = DesktopOpener::shared();
    opener.setProgramForTesting(openerScript(home, "exit 3"));
    bool answered = false;
    auto receiver = std::make_unique<QObject>();
    opener.open(QUrl::fromLocalFile(home.path()), receiver.get(), [&](bool) { answered = true; });
    receiver.reset();
    // Its launcher still ends; the answer goes nowhere.
    QObject watcher;
    bool later = false;
    opener.open(QUrl::fromLocalFile(home.path()), &watcher, [&](bool) { later = true; });
    QTRY_VERIFY_WITH_TIMEOUT(later, 20000);
    QVERIFY(!answered);
}

void tst_DesktopOpener::lateFailureIsSaidWhenAsked_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("late");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("settleMs");
    using Late = DesktopOpener::LateFailure;
    QTest::addRow("a slow launcher finds nothing, not asked")
        << QByteArray("sleep 1\nexit 3") << int(Late::ignore) << QList<bool>{true} << 200;
    QTest::addRow("a slow launcher finds nothing, asked")
        << QByteArray("sleep 1\nexit 3") << int(Late::report) << QList<bool>{true, false} << 200;
    QTest::addRow("an application in the foreground ends well, asked")
        << QByteArray("sleep 1\nexit 0") << int(Late::report) << QList<bool>{true} << 200;
    QTest::addRow("a quick failure is said once, asked")
        << QByteArray("exit 3") << int(Late::report) << QList<bool>{false} << 20000;
}

void tst_DesktopOpener::lateFailureIsSaidWhenAsked()
{
    QFETCH(QByteArray, script);
    QFETCH(int, late);
    QFETCH(QList<bool>, answers);
    QFETCH(int, settleMs);
    const test::TempHome home;
    DesktopOpener &opener = DesktopOpener::shared();
    opener.setProgramForTesting(openerScript(home, script));
    opener.setSettleMsForTesting(settleMs);
    QObject receiver;
    QList<bool> heard;
    opener.open(
        QUrl::fromLocalFile(home.path()), &receiver, [&](bool opened) { heard.append(opened); },
        DesktopOpener::LateFailure(late));
    // The launcher's end has been heard once the opener let it go.
    QTRY_VERIFY_WITH_TIMEOUT(!heard.isEmpty() && opener.findChildren<QProcess *>().isEmpty(), 20000);
    QCOMPARE(heard, answers);
}

QTEST_MAIN(tst_DesktopOpener)
#include "tst_DesktopOpener.moc"
