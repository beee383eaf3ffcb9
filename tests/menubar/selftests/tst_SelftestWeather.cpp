/*
 * Feeds canned forecasts through a fake local server to the weather probe and checks the one
 * printed line and the exit status. The data tables pair a server reply with the expected text and
 * status, and the test bodies run once per row. Some tests call the check inside this process with
 * a wait they choose, while the last starts the built program and reads its standard output. Both
 * routes find the fake server through TESSEL_WEATHER_URL, so it must be set before the probe
 * starts.
 */
#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/selftests/SelftestWeather.h"
#include "support/FakeServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace tessel;
using namespace tessel::menubar;
using tessel::test::FakeReply;
using tessel::test::FakeServer;

namespace {
// An Open-Meteo answer with one high per day (°C), nothing else of interest.
QByteArray weatherAnswer(const QList<double> &highs)
{
    // The daily arrays are parallel: index i in each of them describes the same day, so the loop
    // appends to all of them together. An empty list of highs leaves them empty, which is a
    // well-formed answer with zero days.
    QJsonArray times, codes, maxima, minima, rain, sun;
    for (qsizetype i = 0; i < highs.size(); ++i) {
        // Days are 86400 seconds apart.
        times.append(1772686800 + 86400 * i);
        codes.append(3);
        maxima.append(highs[i]);
        minima.append(highs[i] - 8);
        rain.append(10);
        // Sunrise and sunset share this array of nulls, so every answer also checks that missing
        // sun times do not spoil a forecast.
        sun.append(QJsonValue::Null);
    }
    const QJsonObject root{
        {QStringLiteral("utc_offset_seconds"), -18000},
        {QStringLiteral("current"), QJsonObject{{QStringLiteral("temperature_2m"), 9.5},
                                                {QStringLiteral("weather_code"), 3},
                                                {QStringLiteral("is_day"), 1}}},
        {QStringLiteral("hourly"), QJsonObject{{QStringLiteral("time"), QJsonArray{}},
                                               {QStringLiteral("temperature_2m"), QJsonArray{}},
                                               {QStringLiteral("weather_code"), QJsonArray{}},
                                               {QStringLiteral("is_day"), QJsonArray{}},
                                               {QStringLiteral("precipitation_probability"), QJsonArray{}}}},
        {QStringLiteral("daily"), QJsonObject{{QStringLiteral("time"), times},
                                              {QStringLiteral("weather_code"), codes},
                                              {QStringLiteral("temperature_2m_max"), maxima},
                                              {QStringLiteral("temperature_2m_min"), minima},
                                              {QStringLiteral("precipitation_probability_max"), rain},
                                              {QStringLiteral("sunrise"), sun},
                                              {QStringLiteral("sunset"), sun}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// An error status and an unreadable body both end in this same line, so the tables share it.
const QString weatherFailure = QStringLiteral("FAIL weatherkit: the weather service gave no forecast (the "
                                              "request failed or its answer could not be read)\n");
} // namespace

// The weather probe's switch: the provider asked over real HTTP of a fake Open-Meteo on 127.0.0.1,
// the dispatcher's wait, and the line and status a build reads.
class tst_SelftestWeather : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void answers_data();
    void answers();
    void noAnswerIsNotMeasured();
    void theSwitchItself_data();
    void theSwitchItself();
};

// QtTest runs this after every test function and every data row, even when a check failed and
// returned early. The variable belongs to the whole process, so leaving it set would point a later
// test at a server that is already gone.
void tst_SelftestWeather::cleanup()
{
    qunsetenv("TESSEL_WEATHER_URL");
}

void tst_SelftestWeather::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("exit");

    // The high is cut, not rounded: 12.7 prints as 12, where rounding would give 13.
    QTest::addRow("a forecast") << 200 << weatherAnswer({12.7, 15.1}) << 0
                                << QStringLiteral("PASS weatherkit: 2 days, first high 12C\n") << 0;
    // Cutting -0.6 gives 0, printed without a minus sign; rounding would give -1.
    QTest::addRow("a high just below zero reads 0")
        << 200 << weatherAnswer({-0.6, 3}) << 0 << QStringLiteral("PASS weatherkit: 2 days, first high 0C\n")
        << 0;
    // Rounding down would turn -3.9 into -4. The line also keeps the plural "days" for a count of
    // one.
    QTest::addRow("a high below zero is cut toward zero")
        << 200 << weatherAnswer({-3.9}) << 0 << QStringLiteral("PASS weatherkit: 1 days, first high -3C\n")
        << 0;
    // The request succeeds here, so the line reports a count instead of the service failure. With
    // no first day to read, -99 is printed as the high.
    QTest::addRow("an empty forecast")
        << 200 << weatherAnswer({}) << 0 << QStringLiteral("FAIL weatherkit: 0 days, first high -99C\n") << 1;
    QTest::addRow("a service error") << 500 << QByteArray(R"({"error":true})") << 0 << weatherFailure << 1;
    QTest::addRow("an unreadable answer") << 200 << QByteArray("<html>") << 0 << weatherFailure << 1;
    // The 1500 ms delay is far inside the 30000 ms wait that answers() passes, so the late reply
    // must still count as a pass.
    QTest::addRow("a late answer within the wait gives one line")
        << 200 << weatherAnswer({20.2}) << 1500 << QStringLiteral("PASS weatherkit: 1 days, first high 20C\n")
        << 0;
}

void tst_SelftestWeather::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(QString, expected);
    QFETCH(int, exit);

    FakeServer server;
    QVERIFY(server.listening());
    FakeReply reply = FakeReply::json(body, status);
    reply.delayMs = delayMs;
    server.on("GET", QStringLiteral("/v1/forecast"), reply);
    qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());

    QString printed;
    QTextStream out(&printed);
    // The lambda hands the check's own callback to the real probe; the returned status and the
    // text written to the stream are then checked separately.
    QCOMPARE(
        Selftests::weatherkit(
            [](auto done) { calendar::TesselCalendarPrefs::weatherKitProbe(std::move(done)); }, 30000, out),
        exit);
    QCOMPARE(printed, expected);
    // The probe's place, asked once.
    const QList<test::RecordedRequest> asked = server.requestsTo(QStringLiteral("/v1/forecast"));
    // This also guards the first() calls below, since a mismatch leaves the test before an empty
    // list is read.
    QCOMPARE(asked.size(), 1);
    // Coordinates are compared as text, so the four decimals matter: 33.749 would not match.
    QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("latitude")), QStringLiteral("33.7490"));
    QCOMPARE(asked.first().query.queryItemValue(QStringLiteral("longitude")), QStringLiteral("-84.3880"));
}

void tst_SelftestWeather::noAnswerIsNotMeasured()
{
    // The wait is shortened here; the switch gives the probe 30 seconds.
    FakeServer server;
    server.on("GET", QStringLiteral("/v1/forecast"), FakeReply::noAnswer());
    qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());

    QString printed;
    QTextStream out(&printed);
    // Status 2 keeps "no answer" apart from a pass (0) and a failed forecast (1).
    QCOMPARE(
        Selftests::weatherkit(
            [](auto done) { calendar::TesselCalendarPrefs::weatherKitProbe(std::move(done)); }, 500, out),
        2);
    // The wording is fixed and does not follow the wait passed in: it says 30 seconds after 500 ms
    // here and after 300 ms below.
    QCOMPARE(printed, QStringLiteral("NOT MEASURED weatherkit: no answer in 30 seconds\n"));
    // Shows that the probe did send its request, so the missing reply caused the timeout.
    QVERIFY(server.waitForRequests(1));

    // A probe that never answers at all gives the same one line.
    printed.clear();
    // This probe drops its callback without calling it, so only the check's own wait can end the
    // call.
    QCOMPARE(Selftests::weatherkit([](auto) {}, 300, out), 2);
    QCOMPARE(printed, QStringLiteral("NOT MEASURED weatherkit: no answer in 30 seconds\n"));
}

void tst_SelftestWeather::theSwitchItself_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("exit");
    QTest::addRow("a forecast") << 200 << weatherAnswer({21.4, 22})
                                << QStringLiteral("PASS weatherkit: 2 days, first high 21C\n") << 0;
    QTest::addRow("an empty forecast")
        << 200 << weatherAnswer({}) << QStringLiteral("FAIL weatherkit: 0 days, first high -99C\n") << 1;
    // The body is not JSON either, yet the line is the same as for an error with a JSON body.
    QTest::addRow("a service error") << 503 << QByteArray("busy") << weatherFailure << 1;
}

// Covers what the in-process tests cannot: the command-line switch, the text on real standard
// output and the process exit code.
void tst_SelftestWeather::theSwitchItself()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QFETCH(int, exit);

    FakeServer server;
    server.on("GET", QStringLiteral("/v1/forecast"), FakeReply::json(body, status));
    QProcess app;
    // Starting from the system environment keeps what the program needs to run. The additions
    // reach the child only, so this process's own variables stay unchanged.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSEL_WEATHER_URL"), server.baseUrl());
    // Lets the program start on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(TESSEL_APP_BINARY), {QStringLiteral("--selftest-weatherkit")});
    QVERIFY(app.waitForStarted());
    // The server answers from this process's loop while the program waits.
    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    // The whole of standard output is compared, so one extra line from the program fails the row.
    QCOMPARE(QString::fromUtf8(app.readAllStandardOutput()), expected);
    QCOMPARE(app.exitCode(), exit);
}

// The test class is declared in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(tst_SelftestWeather)
#include "tst_SelftestWeather.moc"
