#include "kits/diagnostics/Diag.h"
#include "kits/diagnostics/DiagLog.h"
#include "kits/diagnostics/DiagRedact.h"
#include "platform/SystemLog.h"

#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <thread>

using namespace tessel;

class TestDiagLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        DiagLog::shared().clearForTests();
        m_captured.clear();
        SystemLog::setCaptureForTests(
            [this](const QString &subsystem, const QString &category, const QString &text) {
                m_captured.append(subsystem + QLatin1Char('|') + category + QLatin1Char('|') + text);
            });
    }
    void cleanup() { SystemLog::setCaptureForTests({}); }

    void everyPatternCompiles()
    {
        const QStringList patterns = DiagRedact::patternTexts();
        QCOMPARE(patterns.size(), 11);
        for (const QString &text : patterns) {
            const QRegularExpression pattern(text, QRegularExpression::UseUnicodePropertiesOption);
            QVERIFY2(pattern.isValid(), qPrintable(text + QStringLiteral(": ") + pattern.errorString()));
        }
        QVERIFY(QRegularExpression(DiagRedact::sensitiveKeyPattern()).isValid());
        QCOMPARE(DiagRedact::rules().size(), 11);
    }

    void redacts_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("secret key") << "key sk-abcdEFGH1234_x here"
                                    << "key [redacted-key] here";
        QTest::addRow("short sk stays") << "sk-abc"
                                        << "sk-abc";
        QTest::addRow("github token") << "t=ghp_abcdefghijklmnopqrstuvwxyz"
                                      << "t=[redacted-key]";
        QTest::addRow("slack token") << "xoxb-1234567890abc"
                                     << "[redacted-key]";
        QTest::addRow("bearer any case") << "auth: BEARER abc.def-123"
                                         << "auth: Bearer [redacted]";
        QTest::addRow("key equals value") << "myToken=abc123 next"
                                          << "myToken=[redacted] next";
        QTest::addRow("quoted key colon") << R"({"api_key" : "zzz"})"
                                          << R"({"api_key" : "[redacted]"})";
        QTest::addRow("password with prefix") << "db-password=hunter2;x"
                                              << "db-password=[redacted];x";
        QTest::addRow("blank and long value") << "token abcdefghijklmnop"
                                              << "token [redacted]";
        QTest::addRow("blank and short value stays") << "password hunter2"
                                                     << "password hunter2";
        QTest::addRow("email") << "from ada.l+x@example.co.uk ok"
                               << "from [email] ok";
        QTest::addRow("mac home") << "/Users/ada/Library/x"
                                  << "/Users/~/Library/x";
        QTest::addRow("linux home") << "open /home/ada/.config/tc.json"
                                    << "open /home/~/.config/tc.json";
        QTest::addRow("cloud storage") << "/CloudStorage/Drive-ada/Secret Plans/a.txt"
                                       << "/CloudStorage/Drive-ada/~/a.txt";
        QTest::addRow("plain text unchanged") << "launch v1.0 (1) [app]"
                                              << "launch v1.0 (1) [app]";
        QTest::addRow("oauth code in a return address")
            << "open tesselcalendar://auth?state=S1&code=Abc-123_x.y&x=1"
            << "open tesselcalendar://auth?state=S1&code=[redacted]&x=1";
        QTest::addRow("oauth code first in the query") << "GET /kestrano-auth?code=c0de HTTP/1.1"
                                                       << "GET /kestrano-auth?code=[redacted] HTTP/1.1";
        QTest::addRow("a support code is no oauth code") << "crash upload OK code=ABCD1234"
                                                         << "crash upload OK code=ABCD1234";
        QTest::addRow("bare jwt") << "renewed eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl ok"
                                  << "renewed [redacted-jwt] ok";
        QTest::addRow("unsigned jwt") << "t eyJhbGciOiJub25lIn0.eyJjaWQiOiI3In0. end"
                                      << "t [redacted-jwt] end";
    }

    void redactsTheRealHomeWhereverItLies_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("home outside /home") << "/var/lib/ada"
                                            << "open /var/lib/ada/.config/x.json"
                                            << "open ~/.config/x.json";
        QTest::addRow("root's home") << "/root"
                                     << "crash at /root/src/a.cpp:12"
                                     << "crash at ~/src/a.cpp:12";
        QTest::addRow("a longer name is not the home") << "/srv/ada"
                                                       << "/srv/adam/x"
                                                       << "/srv/adam/x";
        QTest::addRow("the home itself at the end") << "/opt/people/ada"
                                                    << "HOME=/opt/people/ada"
                                                    << "HOME=~";
        QTest::addRow("a home under /home reads as ~ too") << "/home/ada"
                                                           << "/home/ada/x"
                                                           << "~/x";
        QTest::addRow("a home with /home/ inside it goes whole") << "/tmp/t1/home"
                                                                 << "at /tmp/t1/home/src/a.cpp"
                                                                 << "at ~/src/a.cpp";
        QTest::addRow("another user's folder keeps the /home rule") << "/root"
                                                                    << "/home/bob/x"
                                                                    << "/home/~/x";
    }
    void redactsTheRealHomeWhereverItLies()
    {
        QFETCH(QString, home);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        const QString once = DiagRedact::scrub(input);
        const QString twice = DiagRedact::scrub(once);
        qputenv("HOME", saved);
        QCOMPARE(once, expected);
        QCOMPARE(twice, once);
    }
    void redacts()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString once = DiagRedact::scrub(input);
        QCOMPARE(once, expected);
        QCOMPARE(DiagRedact::scrub(once), once);
    }

    void addStampsCutsAndCopiesToSystemLog()
    {
        Diag::note(QStringLiteral("sign-in: token=abc123"));
        const QStringList lines = DiagLog::shared().snapshot();
        QCOMPARE(lines.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d\d:\d\d:\d\d\.\d\d\d  sign-in: token=\[redacted\]$)"))
                    .match(lines.first())
                    .hasMatch());
        QCOMPARE(m_captured.size(), 1);
        QVERIFY(m_captured.first().endsWith(QStringLiteral("|diag|sign-in: token=[redacted]")));
        QCOMPARE(Diag::lines(), QStringList{QStringLiteral("sign-in: token=[redacted]")});
    }

    void emptyTextStillAddsALine()
    {
        Diag::note(QString());
        QCOMPARE(DiagLog::shared().snapshot().size(), 1);
        QVERIFY(DiagLog::shared().snapshot().first().endsWith(QStringLiteral("  ")));
    }

    void cutComesBeforeRedaction()
    {
        // A secret that starts inside the first 2000 characters but runs past them is cut first,
        // and what is left of it still looks like a key.
        const QString text = QString(1990, QLatin1Char('a')) + QStringLiteral(" sk-ABCDEFGHIJKLMNOP");
        Diag::note(text);
        const QString stored = Diag::lines().first();
        QCOMPARE(stored, QString(1990, QLatin1Char('a')) + QStringLiteral(" sk-ABCDEF"));
        Diag::note(QString(2500, QLatin1Char('b')));
        QCOMPARE(Diag::lines().last().size(), 2000);
    }

    void cutNeverSplitsACharacter()
    {
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        QString text;
        for (int i = 0; i < 2001; ++i)
            text += smile;
        Diag::note(text);
        const QString stored = Diag::lines().first();
        QCOMPARE(stored.size(), 4000);
        QVERIFY(!stored.back().isHighSurrogate());
    }

    void ringKeepsNewest400()
    {
        for (int i = 1; i <= 401; ++i)
            Diag::note(QStringLiteral("line %1").arg(i));
        const QStringList lines = Diag::lines();
        QCOMPARE(lines.size(), 400);
        QCOMPARE(lines.first(), QStringLiteral("line 2"));
        QCOMPARE(lines.last(), QStringLiteral("line 401"));
    }

    void scrubValueDepth()
    {
        QVariant value = QStringLiteral("bottom");
        for (int i = 0; i < 8; ++i)
            value = QVariantMap{{QStringLiteral("k"), value}};
        // Eight maps deep: the text sits at depth 8 and is replaced.
        QVariant walk = DiagRedact::scrubValue(value, 0);
        for (int i = 0; i < 8; ++i)
            walk = walk.toMap().value(QStringLiteral("k"));
        QCOMPARE(walk.toString(), QStringLiteral("[too deep]"));

        QVariant seven = QStringLiteral("ada@example.com");
        for (int i = 0; i < 7; ++i)
            seven = QVariantMap{{QStringLiteral("k"), seven}};
        walk = DiagRedact::scrubValue(seven, 0);
        for (int i = 0; i < 7; ++i)
            walk = walk.toMap().value(QStringLiteral("k"));
        QCOMPARE(walk.toString(), QStringLiteral("[email]"));
    }

    void scrubValueListsAndKeys()
    {
        QVariantList many;
        for (int i = 0; i < 250; ++i)
            many.append(i);
        QCOMPARE(DiagRedact::scrubValue(many, 0).toList().size(), 200);

        const QVariantMap facts{{QStringLiteral("userEmail"), 42},
                                {QStringLiteral("SessionCount"), 3},
                                {QStringLiteral("eventsLoaded"), 7},
                                {QStringLiteral("flag"), true},
                                {QStringLiteral("path"), QStringLiteral("/home/ada/x")}};
        const QVariantMap cleaned = DiagRedact::scrubValue(facts, 0).toMap();
        QCOMPARE(cleaned.value(QStringLiteral("userEmail")).toString(), QStringLiteral("[redacted]"));
        QCOMPARE(cleaned.value(QStringLiteral("SessionCount")).toString(), QStringLiteral("[redacted]"));
        QCOMPARE(cleaned.value(QStringLiteral("eventsLoaded")), QVariant(7));
        QCOMPARE(cleaned.value(QStringLiteral("flag")), QVariant(true));
        QCOMPARE(cleaned.value(QStringLiteral("path")).toString(), QStringLiteral("/home/~/x"));
        QVERIFY(DiagRedact::isSensitiveKey(QStringLiteral("X-Authorization")));
        QVERIFY(!DiagRedact::isSensitiveKey(QStringLiteral("displays")));
    }

    void linesWaitingForTheRulesAreRedactedInOrder()
    {
        QMutex guard;
        QStringList written;
        SystemLog::setCaptureForTests([&](const QString &, const QString &, const QString &text) {
            QMutexLocker lock(&guard);
            written.append(text);
        });
        DiagLog &log = DiagLog::shared();
        log.holdUntilRulesReady();
        Diag::note(QStringLiteral("launch: token=abc123"));
        Diag::note(QStringLiteral("mail ada@example.com"));
        // Nothing reached the system log while the rules were not ready.
        QVERIFY(written.isEmpty());
        // A snapshot redacts the waiting lines itself.
        QCOMPARE(Diag::lines(),
                 (QStringList{QStringLiteral("launch: token=[redacted]"), QStringLiteral("mail [email]")}));
        for (const QString &line : log.snapshotIfFree())
            QVERIFY2(!line.contains(QLatin1String("abc123")) && !line.contains(QLatin1String("ada@")),
                     qPrintable(line));

        log.rulesReady();
        QCOMPARE(written,
                 (QStringList{QStringLiteral("launch: token=[redacted]"), QStringLiteral("mail [email]")}));
        QCOMPARE(Diag::lines(),
                 (QStringList{QStringLiteral("launch: token=[redacted]"), QStringLiteral("mail [email]")}));
        // Lines are kept at once again.
        Diag::note(QStringLiteral("after sk-abcdEFGH1234"));
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.last(), QStringLiteral("after [redacted-key]"));
        QCOMPARE(Diag::lines().size(), 3);
    }

    void preparingInTheBackgroundRedactsFromTheFirstLine()
    {
        QMutex guard;
        QStringList written;
        SystemLog::setCaptureForTests([&](const QString &, const QString &, const QString &text) {
            QMutexLocker lock(&guard);
            written.append(text);
        });
        DiagLog::prepareInBackground();
        Diag::note(QStringLiteral("one Bearer abcdefghijkl"));
        std::thread other([] { Diag::note(QStringLiteral("other /home/ada/x")); });
        Diag::note(QStringLiteral("two password=hunter2"));
        other.join();
        // Once per process: a second call starts nothing and holds nothing.
        DiagLog::prepareInBackground();
        auto writtenNow = [&] {
            QMutexLocker lock(&guard);
            return written;
        };
        QTRY_COMPARE(writtenNow().size(), 3);
        const QStringList lines = Diag::lines();
        QCOMPARE(lines.size(), 3);
        for (const QStringList &seen : {lines, writtenNow()}) {
            QVERIFY(seen.contains(QStringLiteral("one Bearer [redacted]")));
            QVERIFY(seen.contains(QStringLiteral("other /home/~/x")));
            QVERIFY(seen.contains(QStringLiteral("two password=[redacted]")));
            // One thread's lines keep their order.
            QVERIFY(seen.indexOf(QStringLiteral("one Bearer [redacted]")) <
                    seen.indexOf(QStringLiteral("two password=[redacted]")));
        }
    }

private:
    QStringList m_captured;
};

QTEST_GUILESS_MAIN(TestDiagLog)
#include "tst_DiagLog.moc"
