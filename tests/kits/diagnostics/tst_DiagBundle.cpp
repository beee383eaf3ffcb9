/*
 * Takes the diagnostics bundle from its inputs to the wire and then to the user. The shared inputs
 * are turned into JSON and plain text, requests are built and sent to a fake server, and the alert
 * showing the resulting support code is built. Tests find that server through TESSEL_FEEDBACK_URL,
 * which init() points at a new server and cleanup() takes away, so no test sees another's requests
 * or home folder. DiagConfig::install() has to run before the first of them.
 */
#include "kits/diagnostics/DiagBundle.h"
#include "kits/diagnostics/DiagCenter.h"
#include "kits/diagnostics/DiagDevice.h"
#include "kits/diagnostics/DiagPresent.h"
#include "kits/diagnostics/DiagUpload.h"
#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/FeatureBox.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace tessel;

namespace {
// Several tests rely on these three log lines by count and position. The second is already
// redacted and must come through unchanged; the third holds a raw address, so it shows whether the
// bundle does its own redaction.
DiagBundle::Inputs inputs(const QString &reason)
{
    DiagBundle::Inputs in;
    in.reason = reason;
    in.log = {QStringLiteral("12:00:00.000  launch v1.0.0 (1) [tessel-calendar-mac]"),
              QStringLiteral("12:00:01.000  sign-in: token=[redacted]"),
              QStringLiteral("12:00:02.000  mail ada@example.com")};
    in.featureState = menubar::FeatureBox{}.facts();
    return in;
}

// Bytes that are no JSON, or whose top level is not an object, give an empty object, so a broken
// bundle shows up as missing members rather than as a parse error.
QJsonObject parse(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Turns the asynchronous send into a blocking call. An empty result means that the send gave no
// code or that no completion came in time; only the warning tells the two apart.
std::optional<QString> sendAndWait(const QString &reason)
{
    std::optional<QString> result;
    bool done = false;
    QMutex mutex;
    DiagUpload::sendBundle(reason, [&](const std::optional<QString> &code) {
        // The completion may run on another thread than the test, so result and done are written
        // together under the mutex, and the waiting side takes it too before reading either.
        QMutexLocker lock(&mutex);
        result = code;
        done = true;
    });
    // qWaitFor goes on processing events between its looks at done, which a plain blocking wait
    // would not.
    const bool finished = QTest::qWaitFor(
        [&] {
            QMutexLocker lock(&mutex);
            return done;
        },
        tessel::test::mustComeMs);
    if (!finished) qWarning("no completion");
    QMutexLocker lock(&mutex);
    return result;
}
} // namespace

class TestDiagBundle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, ahead of the first init().
    void initTestCase() { menubar::DiagConfig::install(); }

    // Runs before every test function and, in data-driven ones, before every row, so the five rows
    // of sendReadsTheCode each count requests on a server of their own.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_server = std::make_unique<test::FakeServer>();
        qputenv("TESSEL_FEEDBACK_URL", m_server->baseUrl().toUtf8());
    }
    void cleanup()
    {
        // Also clears the unusable address that requestHeaders() leaves behind. Qt Test calls
        // cleanup() after a failed test as well, so the variable does not outlive the server it
        // names.
        qunsetenv("TESSEL_FEEDBACK_URL");
        m_server.reset();
        m_home.reset();
    }

    void membersAndSortedKeys()
    {
        const QByteArray bytes = DiagBundle::json(inputs(QStringLiteral("manual")));
        const QJsonObject bundle = parse(bytes);
        // The inputs carry neither an error nor a crash, so last_error and prior_crash must be
        // absent from this list.
        const QStringList expected{"app",      "app_info", "created_at",    "device", "feature_state",
                                   "hardware", "logs",     "network",       "os",     "performance",
                                   "platform", "reason",   "schema_version"};
        // QJsonObject hands back its keys sorted whatever the order in the text. This comparison
        // therefore proves the exact set of members, and the order has to be checked on the raw
        // bytes.
        QCOMPARE(bundle.keys(), expected);
        // Written pretty and in key order.
        QVERIFY(bytes.indexOf("\"app\"") < bytes.indexOf("\"app_info\""));
        // Indented JSON starts its members on new lines with four spaces; the compact form would
        // have no such line breaks.
        QVERIFY(bytes.contains("\n    "));
        QCOMPARE(bundle.value(QStringLiteral("schema_version")).toInt(), 2);
        QCOMPARE(bundle.value(QStringLiteral("app")).toString(), QStringLiteral("tessel-calendar-mac"));
        QCOMPARE(bundle.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
        // Whole seconds in UTC with a closing Z; a fraction or a numeric offset would fail the
        // match.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                    .match(bundle.value(QStringLiteral("created_at")).toString())
                    .hasMatch());
        const QJsonObject device = bundle.value(QStringLiteral("device")).toObject();
        QCOMPARE(device.keys(), (QStringList{"machine_id", "model_id", "product_id", "type"}));
        QCOMPARE(device.value(QStringLiteral("type")).toString(), QStringLiteral("linux"));
        QCOMPARE(device.value(QStringLiteral("product_id")), device.value(QStringLiteral("model_id")));
        QCOMPARE(bundle.value(QStringLiteral("hardware")).toObject().keys(),
                 (QStringList{"active_cpu_count", "cpu_count", "low_power_mode", "ram_gb"}));
        QVERIFY(
            bundle.value(QStringLiteral("hardware")).toObject().value(QStringLiteral("cpu_count")).toInt() >=
            1);
        const QJsonObject os = bundle.value(QStringLiteral("os")).toObject();
        QCOMPARE(os.value(QStringLiteral("name")).toString(), DiagDevice::osName());
        QCOMPARE(
            bundle.value(QStringLiteral("app_info")).toObject().value(QStringLiteral("label")).toString(),
            QStringLiteral("v1.0.0 (1)"));
        const QJsonObject performance = bundle.value(QStringLiteral("performance")).toObject();
        QCOMPARE(performance.value(QStringLiteral("thermal")).toString(), QStringLiteral("?"));
        // Memory use differs from run to run, so only a reading above zero can be asked for.
        QVERIFY(performance.value(QStringLiteral("memory_mb")).toInt() > 0);
        const QJsonArray logs = bundle.value(QStringLiteral("logs")).toArray();
        QCOMPARE(logs.size(), 3);
        QCOMPARE(logs.at(1).toString(), QStringLiteral("12:00:01.000  sign-in: token=[redacted]"));
        QCOMPARE(logs.at(2).toString(), QStringLiteral("12:00:02.000  mail [email]"));
        const QJsonObject facts = bundle.value(QStringLiteral("feature_state")).toObject();
        // Comparing with a QJsonValue also checks the type. A missing member is undefined and
        // fails here, while toBool() would turn it into false and let it pass.
        QCOMPARE(facts.value(QStringLiteral("alertsOnThisMac")), QJsonValue(false));
        QCOMPARE(facts.value(QStringLiteral("quietOnCall")), QJsonValue(true));
        QCOMPARE(facts.value(QStringLiteral("lastSyncAgoSeconds")).toInt(), -1);
        QCOMPARE(facts.value(QStringLiteral("displays")).toInt(), 0);
    }

    // Follows the members that come and go: an unset error or crash and an empty set of facts
    // leave no member at all, not a null or an empty one.
    void optionalMembers()
    {
        DiagBundle::Inputs in = inputs(QStringLiteral("crash"));
        in.featureState.clear();
        QJsonObject bundle = parse(DiagBundle::json(in));
        QVERIFY(!bundle.contains(QStringLiteral("last_error")));
        QVERIFY(!bundle.contains(QStringLiteral("prior_crash")));
        QVERIFY(!bundle.contains(QStringLiteral("feature_state")));
        QVERIFY(!DiagBundle::text(in).contains(QStringLiteral("LastError")));

        // Assigning an empty string still sets the optional. The JSON then keeps last_error as an
        // empty string, while the plain text leaves its LastError line out.
        in.error = QString();
        // 41,012 characters go in, 41,000 of them the filler and 12 the path with its leading
        // space, and 40,000 must come out.
        in.crash = QString(41000, QLatin1Char('c')) + QStringLiteral(" /home/ada/x");
        bundle = parse(DiagBundle::json(in));
        QCOMPARE(bundle.value(QStringLiteral("last_error")), QJsonValue(QString()));
        QCOMPARE(bundle.value(QStringLiteral("prior_crash")).toString().size(), 40000);
        QVERIFY(!DiagBundle::text(in).contains(QStringLiteral("LastError")));
        in.error = QStringLiteral("password=hunter2");
        QVERIFY(DiagBundle::text(in).contains(QStringLiteral("LastError password=[redacted]")));
        QCOMPARE(parse(DiagBundle::json(in)).value(QStringLiteral("last_error")).toString(),
                 QStringLiteral("password=[redacted]"));
    }

    void unencodableFactsFallBack()
    {
        DiagBundle::Inputs in = inputs(QStringLiteral("manual"));
        // A QPoint has no JSON form. One such value replaces the whole feature_state with a single
        // error member, dropping the good facts beside it, while the rest of the bundle, such as
        // the logs, stays.
        in.featureState.insert(QStringLiteral("where"), QPoint(1, 2));
        const QJsonObject bundle = parse(DiagBundle::json(in));
        QCOMPARE(bundle.value(QStringLiteral("feature_state")).toObject(),
                 (QJsonObject{
                     {QStringLiteral("error"), QStringLiteral("feature state was not JSON-serializable")}}));
        QCOMPARE(bundle.value(QStringLiteral("logs")).toArray().size(), 3);
        // NaN is a number in C++ but cannot be written in JSON, where Qt would put null. It must
        // lead to the same error member instead of a silent null.
        in.featureState = {{QStringLiteral("ratio"), qQNaN()}};
        QVERIFY(parse(DiagBundle::json(in))
                    .value(QStringLiteral("feature_state"))
                    .toObject()
                    .contains(QStringLiteral("error")));
    }

    // Pins the layout by line index: 0 to 7 are the header, 8 to 10 the crash section, 11 and 12
    // the blank line and log heading, and 13 to 15 the three log lines. Adding a header line
    // shifts every index after it.
    void plainText()
    {
        DiagBundle::Inputs in = inputs(QStringLiteral("manual"));
        in.crash = QStringLiteral("E: boom");
        const QStringList lines = DiagBundle::text(in).split(QLatin1Char('\n'));
        QCOMPARE(lines.at(0), QStringLiteral("TESSEL CALENDAR diagnostics"));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("generated ")));
        QCOMPARE(lines.at(2), QStringLiteral("reason   manual"));
        QCOMPARE(lines.at(3), QString());
        QCOMPARE(lines.at(4), QStringLiteral("App      v1.0.0 (1)   [tessel-calendar-mac]"));
        QVERIFY(lines.at(5).startsWith(QStringLiteral("Device   ")));
        QCOMPARE(lines.at(6), QStringLiteral("Network  unknown"));
        QVERIFY(lines.at(7).startsWith(QStringLiteral("System   thermal ?  mem ")));
        QCOMPARE(lines.mid(8, 3),
                 (QStringList{QString(), QStringLiteral("PRIOR CRASH"), QStringLiteral("E: boom")}));
        QCOMPARE(lines.mid(11, 2), (QStringList{QString(), QStringLiteral("RECENT LOG")}));
        QCOMPARE(lines.last(), QStringLiteral("  12:00:02.000  mail [email]"));
        in.log.clear();
        // An empty log still gets its heading and a placeholder, and the text ends there without a
        // newline.
        QVERIFY(DiagBundle::text(in).endsWith(QStringLiteral("RECENT LOG\n  (empty)")));
    }

    void requestHeaders()
    {
        // The prefix has 8 characters, so the reason is 78 long and the header must carry the
        // first 60: the prefix and 52 of the r's.
        const QString reason = QStringLiteral("manual: ") + QString(70, QLatin1Char('r'));
        const auto request = DiagUpload::bundleRequest(reason, QByteArray());
        // The request is optional. QVERIFY leaves the test when it is empty, so the lines below
        // may dereference it.
        QVERIFY(request);
        QCOMPARE(request->url().toString(), m_server->baseUrl() + QStringLiteral("/diagnostics"));
        // In milliseconds, so 20 seconds here and 25 for the screenshot further down.
        QCOMPARE(request->transferTimeout(), 20000);
        QCOMPARE(request->rawHeader("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request->rawHeader("X-App"), QByteArray("tessel-calendar-mac"));
        QCOMPARE(request->rawHeader("X-Device-ID"), DiagDevice::installID().toUtf8());
        QCOMPARE(request->rawHeader("X-App-Version"), QByteArray("v1.0.0 (1)"));
        QCOMPARE(request->rawHeader("X-Platform"), QByteArray("linux"));
        QCOMPARE(request->rawHeader("X-Diag-Scrub"), QByteArray("1"));
        QCOMPARE(request->rawHeader("X-Diag-Reason"), reason.left(60).toUtf8());
        QVERIFY(!request->hasRawHeader("Authorization"));

        const auto shot =
            DiagUpload::screenshotRequest(QStringLiteral("bug"), QStringLiteral("panel"), std::nullopt);
        QVERIFY(shot);
        QCOMPARE(shot->transferTimeout(), 25000);
        QCOMPARE(shot->url().path(), QStringLiteral("/screenshot"));
        QVERIFY(!shot->hasRawHeader("X-Support-Code"));
        QCOMPARE(DiagUpload::screenshotRequest(QStringLiteral("bug"), QStringLiteral("panel"),
                                               QStringLiteral("K7Q2M9XP"))
                     ->rawHeader("X-Support-Code"),
                 QByteArray("K7Q2M9XP"));

        // The address is looked up again for each request, so changing the variable in mid-test is
        // enough to leave the next one without a usable URL.
        qputenv("TESSEL_FEEDBACK_URL", "not a url");
        QVERIFY(!DiagUpload::bundleRequest(reason, QByteArray()));
        // The bundle is made on the network thread, which answers that nothing could be sent.
        auto called = std::make_shared<std::atomic<bool>>(false);
        // The flag turns true only for a completion without a code. The callback holds its own
        // share of it, so an answer that comes after the test has given up still has somewhere to
        // write.
        DiagUpload::sendBundle(QStringLiteral("manual"),
                               [called](const std::optional<QString> &code) { *called = !code.has_value(); });
        QTRY_VERIFY_WITH_TIMEOUT(called->load(), 20000);
    }

    // An empty code column stands for no answer at all. The rows show that a code counts only when
    // the status is a success, the body is an object and the code is text: the 500 row carries a
    // perfectly good body and still gives none.
    void sendReadsTheCode_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addRow("201 with a text code") << 201 << QByteArray(R"({"code":"K7Q2M9XP"})") << "K7Q2M9XP";
        QTest::addRow("numeric code gives none") << 200 << QByteArray(R"({"code":12345678})") << "";
        QTest::addRow("server error gives none") << 500 << QByteArray(R"({"code":"K7Q2M9XP"})") << "";
        QTest::addRow("not an object gives none") << 200 << QByteArray(R"(["K7Q2M9XP"])") << "";
        QTest::addRow("empty body gives none") << 200 << QByteArray() << "";
    }
    void sendReadsTheCode()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        m_server->on("POST", QStringLiteral("/diagnostics"), test::FakeReply::json(body, status));
        const std::optional<QString> answer = sendAndWait(QStringLiteral("manual"));
        QCOMPARE(answer.value_or(QString()), code);
        // value_or() above makes a missing code and an empty one look alike; this line tells them
        // apart, so an empty string passed on as a code would fail.
        QCOMPARE(answer.has_value(), !code.isEmpty());
        const auto requests = m_server->requestsTo(QStringLiteral("/diagnostics"));
        // Holds for the 500 row too: a refused bundle has not been sent a second time by the time
        // the completion comes.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().headers.value("x-diag-reason"), QByteArray("manual"));
        QVERIFY(!requests.first().headers.contains("authorization"));
        QCOMPARE(parse(requests.first().body).value(QStringLiteral("reason")).toString(),
                 QStringLiteral("manual"));
    }

    void screenshotAnswersWithItsId()
    {
        m_server->on("POST", QStringLiteral("/screenshot"), test::FakeReply::json(R"({"id":"img-7"})"));
        std::optional<QString> id;
        bool done = false;
        DiagUpload::sendScreenshot("\x89PNG", QStringLiteral("bug"), QStringLiteral("panel"), std::nullopt,
                                   [&](const std::optional<QString> &answer) {
                                       id = answer;
                                       done = true;
                                   });
        QTRY_VERIFY(done);
        QCOMPARE(id, std::optional<QString>(QStringLiteral("img-7")));
        QCOMPARE(m_server->requests().first().headers.value("content-type"), QByteArray("image/png"));
    }

    // Only a code of exactly eight characters is split, into four and four; shorter, longer and
    // empty ones are shown as they are.
    void groupedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addRow("eight") << "K7Q2M9XP"
                               << "K7Q2-M9XP";
        QTest::addRow("six") << "K7Q2M9"
                             << "K7Q2M9";
        QTest::addRow("nine") << "K7Q2M9XPZ"
                              << "K7Q2M9XPZ";
        QTest::addRow("empty") << ""
                               << "";
    }
    void groupedCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(DiagCenter::grouped(code), shown);
    }

    void presenterAlert()
    {
        // The box is built but never shown, so nothing blocks the test, and unique_ptr deletes it
        // at the end.
        std::unique_ptr<QMessageBox> box(DiagPresent::build(QStringLiteral("K7Q2M9XP")));
        QCOMPARE(box->text(), QStringLiteral("Support code: K7Q2-M9XP"));
        QVERIFY(box->informativeText().startsWith(QString::fromUtf8(DiagText::supportCodeHint)));
        QVERIFY(box->informativeText().endsWith(QStringLiteral("\n\nv1.0.0 (1)")));
        QCOMPARE(box->buttons().size(), 2);
        QPushButton *copy = box->defaultButton();
        QCOMPARE(copy->text(), QStringLiteral("Copy Code"));
        // click() works on a button that is not on screen. The clipboard must get the code without
        // the dash that the alert's text shows.
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("K7Q2M9XP"));

        // Without a code there is nothing to copy, so the failure alert has a single button.
        std::unique_ptr<QMessageBox> failed(DiagPresent::build(std::nullopt));
        QCOMPARE(failed->text(), QStringLiteral("Send failed"));
        QCOMPARE(failed->informativeText(), QString::fromUtf8(DiagText::sendFailed));
        QCOMPARE(failed->buttons().size(), 1);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::FakeServer> m_server;
};

// With Qt Widgets in the build this macro creates a QApplication, which the message boxes and the
// clipboard need.
QTEST_MAIN(TestDiagBundle)
#include "tst_DiagBundle.moc"
