#include "menubar/kit/JoinOpener.h"
#include "platform/DesktopOpener.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tessel;
using namespace tessel::menubar;

// A Join through the desktop's own opener: a launcher that finds no browser only after the opener
// has taken it for opened (xdg-open trying a dozen browsers by name on a busy computer) still ends in
// the notice and the link on the clipboard, and the meeting is not counted as joined; one that opens
// says nothing and counts it.
class tst_JoinOpener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void launcherAnswers_data();
    void launcherAnswers();

private:
    QTemporaryDir m_tools;
    QStringList m_notices;
    std::function<void(const QString &, const QString &)> m_savedNotice;
};

void tst_JoinOpener::initTestCase()
{
    QVERIFY(m_tools.isValid());
    m_savedNotice = JoinOpener::notice();
    JoinOpener::notice() = [this](const QString &title, const QString &text) {
        m_notices << title + QStringLiteral(": ") + text;
    };
    // The opener's first answer comes long before the stand-in launchers end.
    DesktopOpener::shared().setSettleMsForTesting(50);
}

void tst_JoinOpener::cleanupTestCase()
{
    JoinOpener::notice() = m_savedNotice;
    DesktopOpener::shared().setProgramForTesting({});
    DesktopOpener::shared().setSettleMsForTesting(DesktopOpener::settleMs);
}

void tst_JoinOpener::launcherAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("notice");
    // xdg-open's "no method available for opening", after it looked.
    QTest::addRow("finds no browser, late") << 3 << true;
    QTest::addRow("opens, late") << 0 << false;
}

void tst_JoinOpener::launcherAnswers()
{
    QFETCH(int, status);
    QFETCH(bool, notice);
    // The launcher ends once the test lets it, long after the settle time, with `status`.
    const QString release = m_tools.filePath(QStringLiteral("release-") + QString::number(status));
    const QString launcher = m_tools.filePath(QStringLiteral("xdg-open-") + QString::number(status));
    QFile script(launcher);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.1; done\nexit %2\n")
                     .arg(release)
                     .arg(status)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    DesktopOpener::shared().setProgramForTesting(launcher);
    m_notices.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    const JoinLink link{QStringLiteral("https://meet.example.com/abc"), QStringLiteral("Meet")};
    // The desktop's opener, watched: its answers as they come.
    const JoinOpener::UrlOpener desktop = JoinOpener::urlOpener();
    QList<bool> answers;
    JoinOpener::urlOpener() = [&desktop, &answers](const QUrl &url, std::function<void(bool)> done) {
        desktop(url, [&answers, done](bool opened) {
            answers << opened;
            done(opened);
        });
    };
    const auto restore = qScopeGuard([&desktop] { JoinOpener::urlOpener() = desktop; });
    JoinOpener::forgetJoins();
    const QDateTime start(QDate(2026, 12, 10), QTime(9, 0), Qt::UTC);
    JoinOpener::join(link, QUrl(link.url), start);
    // The first answer: taken for opened at the settle time, while the launcher still looks. The
    // meeting counts as joined from then on.
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, 20000);
    QVERIFY(m_notices.isEmpty());
    QVERIFY(JoinOpener::joined(link, start));
    QVERIFY(!JoinOpener::joined(link, start.addSecs(60)));
    QFile done(release);
    QVERIFY(done.open(QIODevice::WriteOnly));
    done.close();
    if (notice) {
        QTRY_COMPARE_WITH_TIMEOUT(m_notices.size(), 1, 20000);
        QCOMPARE(m_notices.first(),
                 QStringLiteral("Could not join the meeting: No browser opened the Meet link. "
                                "It is on the clipboard: paste it into a browser to join."));
        QCOMPARE(QGuiApplication::clipboard()->text(), link.url);
        QCOMPARE(answers, (QList<bool>{true, false}));
        // No browser took it: the person has not joined it.
        QVERIFY(!JoinOpener::joined(link, start));
    } else {
        // The launcher has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopOpener::shared().findChild<QProcess *>(), 20000);
        QCOMPARE(answers, QList<bool>{true});
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(JoinOpener::joined(link, start));
    }
}

QTEST_MAIN(tst_JoinOpener)
#include "tst_JoinOpener.moc"
