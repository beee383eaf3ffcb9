/*
 * Tests how an Open-Meteo answer becomes a forecast and how the provider asks for one. One
 * recorded answer serves throughout: it is read directly, edited one value at a time to make
 * answers that must be refused, and served by a local fake server for the request tests. Those
 * tests point TESSEL_WEATHER_URL at that server before they make the provider and remove it at the
 * end. Replies arrive through callbacks that write to locals, so each test waits on the event loop
 * before it reads them.
 */
#include "platform/OpenMeteoProvider.h"
#include "platform/WmoCode.h"
#include "support/FakeServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

using namespace tessel;

namespace {
// An answer as Open-Meteo gives it for New York (UTC-5 in March before the change), times in seconds
// since 1970, days starting at the place's midnight.
const QByteArray recordedNewYork = R"({"latitude":40.710335,"longitude":-73.99307,"generationtime_ms":0.2,
"utc_offset_seconds":-18000,"timezone":"America/New_York","timezone_abbreviation":"EST","elevation":32.0,
"current_units":{"time":"unixtime","interval":"seconds","temperature_2m":"°C","weather_code":"wmo code","is_day":""},
"current":{"time":1772740800,"interval":900,"temperature_2m":3.4,"weather_code":0,"is_day":0},
"hourly_units":{"time":"unixtime","temperature_2m":"°C"},
"hourly":{"time":[1772740800,1772744400,1772748000],"temperature_2m":[3.4,2.9,2.5],
"weather_code":[0,80,95],"is_day":[0,0,1],"precipitation_probability":[0,null,65]},
"daily_units":{"time":"unixtime"},
"daily":{"time":[1772686800,1772773200],"weather_code":[3,71],"temperature_2m_max":[8.1,1.2],
"temperature_2m_min":[-1.4,-4.0],"precipitation_probability_max":[null,80],
"sunrise":[1772710906,1772797227],"sunset":[1772752423,null]}})";

// Returns the recorded answer with one value replaced, or taken out when the value is Undefined.
// Everything else stays valid, so a refusal can only come from that one change. QJson objects are
// copies, which is why the inner object must be inserted back into the root.
QByteArray openMeteoEdited(const char *block, const char *key, const QJsonValue &value)
{
    QJsonObject root = QJsonDocument::fromJson(recordedNewYork).object();
    QJsonObject inner = root.value(QLatin1String(block)).toObject();
    if (value.isUndefined())
        inner.remove(QLatin1String(key));
    else
        inner.insert(QLatin1String(key), value);
    root.insert(QLatin1String(block), inner);
    return QJsonDocument(root).toJson();
}
} // namespace

class tst_OpenMeteoProvider : public QObject
{
    Q_OBJECT
private slots:
    void recordedAnswerMaps();
    void strictReading_data();
    void strictReading();
    void codes_data();
    void codes();
    void asksForOnePlace();
    void failedRequestAnswersNothing_data();
    void failedRequestAnswersNothing();
    void noMinutesNoMarks();
};

void tst_OpenMeteoProvider::recordedAnswerMaps()
{
    // read takes plain bytes and needs no server, so the mapping is tested apart from the network.
    const std::optional<WeatherProvider::Forecast> forecast = OpenMeteoProvider::read(recordedNewYork);
    QVERIFY(forecast);
    // Code 0 is a clear sky, and is_day 0 picks the moon instead of the sun.
    QCOMPARE(forecast->current, (WeatherProvider::Current{3.4, "moon.stars.fill", "Clear"}));
    QCOMPARE(forecast->hours.size(), 3);
    QCOMPARE(forecast->hours[0].at, QDateTime::fromSecsSinceEpoch(1772740800, Qt::UTC));
    QCOMPARE(forecast->hours[1].symbol, QStringLiteral("cloud.moon.rain.fill")); // showers at night
    QCOMPARE(forecast->hours[1].rain, 0.0);                                      // null reads 0
    QCOMPARE(forecast->hours[2].symbol, QStringLiteral("cloud.bolt.rain.fill"));
    // Chances come as percentages and are kept as fractions: 65 becomes 0.65.
    QCOMPARE(forecast->hours[2].rain, 0.65);
    QCOMPARE(forecast->days.size(), 2);
    // 1772686800 is midnight of 5 March in New York (05:00 UTC): the day is the 5th, not the 4th.
    QCOMPARE(forecast->days[0].date, QDate(2026, 3, 5));
    // The second day starts 86400 seconds after the first, again at New York's midnight.
    QCOMPARE(forecast->days[1].date, QDate(2026, 3, 6));
    QCOMPARE(forecast->days[0].symbol, QStringLiteral("cloud.fill"));
    QCOMPARE(forecast->days[1].symbol, QStringLiteral("cloud.snow.fill"));
    QCOMPARE(forecast->days[0].high, 8.1);
    QCOMPARE(forecast->days[1].low, -4.0);
    QCOMPARE(forecast->days[0].rain, 0.0);
    QCOMPARE(forecast->days[1].rain, 0.8);
    QCOMPARE(forecast->days[0].sunrise, std::optional(QDateTime::fromSecsSinceEpoch(1772710906, Qt::UTC)));
    // A missing sunset stays missing, unlike a missing chance of rain, which reads as 0: no time
    // could stand in for it.
    QCOMPARE(forecast->days[1].sunset, std::nullopt);
}

void tst_OpenMeteoProvider::strictReading_data()
{
    QTest::addColumn<QByteArray>("body");
    // Two temperatures for three hours. The series are matched by position, so one of another
    // length leaves values without a partner and the whole answer is refused.
    QTest::addRow("hourly series one short")
        << openMeteoEdited("hourly", "temperature_2m", QJsonArray{3.4, 2.9});
    // Three sunrises for two days: too many is refused just as too few is.
    QTest::addRow("daily series one long") << openMeteoEdited("daily", "sunrise", QJsonArray{1, 2, 3});
    QTest::addRow("no daily highs") << openMeteoEdited("daily", "temperature_2m_max", QJsonValue::Undefined);
    // A null is allowed for a chance of rain or a sunset but not for a temperature, where 0 would
    // be a real reading.
    QTest::addRow("a temperature null")
        << openMeteoEdited("daily", "temperature_2m_min", QJsonArray{1, QJsonValue::Null});
    QTest::addRow("a code as text") << openMeteoEdited("hourly", "weather_code", QJsonArray{0, "80", 95});
    // Three entries, so the length is right and only the 80.5 is at fault: codes must be whole
    // numbers and are not rounded.
    QTest::addRow("a code with a fraction")
        << openMeteoEdited("hourly", "weather_code", QJsonArray{0, 80.5, 95});
    QTest::addRow("a chance as text")
        << openMeteoEdited("hourly", "precipitation_probability", QJsonArray{0, "x", 1});
    QTest::addRow("current without temperature")
        << openMeteoEdited("current", "temperature_2m", QJsonValue::Undefined);
    // The array keeps its two entries and a null is allowed, which leaves the text "18:00" as the
    // sole reason to refuse.
    QTest::addRow("a sunset as text")
        << openMeteoEdited("daily", "sunset", QJsonArray{"18:00", QJsonValue::Null});
    // Half the bytes no longer parse as JSON.
    QTest::addRow("cut short") << recordedNewYork.left(recordedNewYork.size() / 2);
    // This one is valid JSON, but its top level is not an object.
    QTest::addRow("an array") << QByteArray("[]");
}

void tst_OpenMeteoProvider::strictReading()
{
    QFETCH(QByteArray, body);
    // One bad value voids the whole answer; no partial forecast comes back.
    QCOMPARE(OpenMeteoProvider::read(body), std::nullopt);
}

// Each row pairs a code and a day flag with the symbol and words expected. The flag matters for
// clear, partly clouded and shower codes; a code such as 3 keeps its symbol by night.
void tst_OpenMeteoProvider::codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("condition");
    QTest::addRow("0 by day") << 0 << true << "sun.max.fill"
                              << "Clear";
    QTest::addRow("0 by night") << 0 << false << "moon.stars.fill"
                                << "Clear";
    QTest::addRow("1") << 1 << true << "cloud.sun.fill"
                       << "Mostly Clear";
    QTest::addRow("2 by night") << 2 << false << "cloud.moon.fill"
                                << "Partly Cloudy";
    QTest::addRow("3 by night too") << 3 << false << "cloud.fill"
                                    << "Cloudy";
    QTest::addRow("45 fog") << 45 << true << "cloud.fog.fill"
                            << "Foggy";
    QTest::addRow("48 rime fog") << 48 << true << "cloud.fog.fill"
                                 << "Foggy";
    QTest::addRow("53 drizzle") << 53 << true << "cloud.drizzle.fill"
                                << "Drizzle";
    // Freezing drizzle and freezing rain share the sleet symbol, so only the words tell them
    // apart.
    QTest::addRow("57 freezing drizzle") << 57 << true << "cloud.sleet.fill"
                                         << "Freezing Drizzle";
    QTest::addRow("61 light rain") << 61 << true << "cloud.rain.fill"
                                   << "Light Rain";
    QTest::addRow("65 heavy rain") << 65 << true << "cloud.heavyrain.fill"
                                   << "Heavy Rain";
    QTest::addRow("66 freezing rain") << 66 << true << "cloud.sleet.fill"
                                      << "Freezing Rain";
    QTest::addRow("73 snow") << 73 << true << "cloud.snow.fill"
                             << "Snow";
    QTest::addRow("77 grains") << 77 << true << "cloud.snow.fill"
                               << "Flurries";
    QTest::addRow("80 showers") << 80 << true << "cloud.sun.rain.fill"
                                << "Showers";
    // Showers of different strength share a symbol as well: 82 by night has the one that 80 has at
    // night in the recorded answer, with "Heavy" in the words alone.
    QTest::addRow("82 by night") << 82 << false << "cloud.moon.rain.fill"
                                 << "Heavy Showers";
    QTest::addRow("86 snow showers") << 86 << true << "cloud.snow.fill"
                                     << "Snow Showers";
    QTest::addRow("95 storm") << 95 << true << "cloud.bolt.rain.fill"
                              << "Thunderstorms";
    QTest::addRow("99 hail") << 99 << false << "cloud.bolt.rain.fill"
                             << "Thunderstorms with Hail";
    // A code outside the table still gives a symbol and a text, so one unknown code does not fail
    // as a badly typed one does.
    QTest::addRow("an unknown code") << 42 << true << "cloud"
                                     << "Unknown";
}

void tst_OpenMeteoProvider::codes()
{
    QFETCH(int, code);
    QFETCH(bool, day);
    QFETCH(QString, symbol);
    QFETCH(QString, condition);
    QCOMPARE(WmoCode::sky(code, day), (WmoCode::Sky{symbol, condition}));
}

void tst_OpenMeteoProvider::asksForOnePlace()
{
    test::FakeServer server;
    qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());
    server.on("GET", QStringLiteral("/v1/forecast"), test::FakeReply::json(recordedNewYork));
    OpenMeteoProvider provider;
    // Two levels of optional: the outer one is empty until the callback has run, the inner one is
    // empty when the request gave no forecast. A single level could not tell "still waiting" from
    // "failed".
    std::optional<std::optional<WeatherProvider::Forecast>> answer;
    provider.forecast(40.7103, -73.9931, {0, 15000}, this, [&](auto forecast) { answer = forecast; });
    // Waits for the outer level only; whether a forecast came is checked next.
    QTRY_VERIFY(answer);
    QVERIFY(answer->has_value());
    // A single request has to bring the current weather, the hours and the days together.
    QCOMPARE(server.requests().size(), 1);
    const QUrlQuery query = server.requests()[0].query;
    // The coordinates arrive with the four decimals they were given.
    QCOMPARE(query.queryItemValue("latitude"), QStringLiteral("40.7103"));
    QCOMPARE(query.queryItemValue("longitude"), QStringLiteral("-73.9931"));
    // The three lists name the fields the reader maps. A field dropped from the query would be
    // absent from the answer, and the reader refuses an answer without, for instance, the daily
    // highs.
    QCOMPARE(query.queryItemValue("current"), QStringLiteral("temperature_2m,weather_code,is_day"));
    QCOMPARE(query.queryItemValue("hourly"),
             QStringLiteral("temperature_2m,weather_code,is_day,precipitation_probability"));
    QCOMPARE(query.queryItemValue("daily"),
             QStringLiteral("weather_code,temperature_2m_max,temperature_2m_min,"
                            "precipitation_probability_max,sunrise,sunset"));
    // Makes days begin at the place's own midnight, on which the dates in the mapping test rest.
    QCOMPARE(query.queryItemValue("timezone"), QStringLiteral("auto"));
    // Times then come as seconds since 1970, the form the reader turns into UTC times, and not as
    // local text.
    QCOMPARE(query.queryItemValue("timeformat"), QStringLiteral("unixtime"));
    QCOMPARE(query.queryItemValue("forecast_days"), QStringLiteral("16"));
    qunsetenv("TESSEL_WEATHER_URL");
}

void tst_OpenMeteoProvider::failedRequestAnswersNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("budgetMs");
    // The status is an error and the body is valid JSON of another shape, so neither offers a
    // forecast.
    QTest::addRow("server error") << 500 << QByteArray(R"({"error":true})") << 15000;
    QTest::addRow("bad request") << 400 << QByteArray(R"({"error":true,"reason":"Latitude"})") << 15000;
    // Here the status is a success, so it is the reading that has to fail.
    QTest::addRow("unreadable") << 200 << QByteArray("<html>") << 15000;
    // A status of -1 is no HTTP status but the mark by which the test picks a server that stays
    // silent.
    QTest::addRow("no answer within the budget") << -1 << QByteArray() << 300;
}

void tst_OpenMeteoProvider::failedRequestAnswersNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, budgetMs);
    test::FakeServer server;
    qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());
    server.on("GET", QStringLiteral("/v1/forecast"),
              status < 0 ? test::FakeReply::noAnswer() : test::FakeReply::json(body, status));
    OpenMeteoProvider provider;
    std::optional<std::optional<WeatherProvider::Forecast>> answer;
    provider.forecast(1, 2, {0, budgetMs}, this, [&](auto forecast) { answer = forecast; });
    // The wait lies between the two budgets. The silent server's 300 ms run out well within 8
    // seconds, while the failures with a 15 second budget must be reported when the reply arrives,
    // as waiting for the budget would be too late.
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 8000);
    // The callback must run on failure too, with an empty forecast, so that a caller is not left
    // waiting.
    QCOMPARE(*answer, std::nullopt);
    qunsetenv("TESSEL_WEATHER_URL");
}

void tst_OpenMeteoProvider::noMinutesNoMarks()
{
    test::FakeServer server;
    qputenv("TESSEL_WEATHER_URL", server.baseUrl().toUtf8());
    OpenMeteoProvider provider;
    bool minuteAnswered = false;
    bool marksAnswered = false;
    // The flag turns true only if the callback runs with an empty value; a call that brought a
    // summary would leave it false and fail the wait below.
    provider.minuteSummary(1, 2, this, [&](std::optional<QString> minute) { minuteAnswered = !minute; });
    provider.attribution(this,
                         [&](std::optional<WeatherProvider::Attribution> marks) { marksAnswered = !marks; });
    QVERIFY(!minuteAnswered); // answered later, as a request would be
    QTRY_VERIFY(minuteAnswered && marksAnswered);
    // Both answers came without a request: the server is set up just to show that nothing reached
    // it.
    QCOMPARE(server.requests().size(), 0);
    QCOMPARE(provider.name(), QStringLiteral("Open-Meteo"));
    QCOMPARE(provider.legalPage(), QUrl("https://open-meteo.com/en/licence"));
    qunsetenv("TESSEL_WEATHER_URL");
}

QTEST_MAIN(tst_OpenMeteoProvider)
#include "tst_OpenMeteoProvider.moc"
