/*
 * Uploads prepared states to two local fake services, the hub that takes the batches and the
 * feedback service that takes failure bundles, and checks the requests and the state that remains.
 * A typical test stores a state with useState(), replaces hooks through Feedback::configure(),
 * calls upload() with a fixed time and then compares request body, result, snapshot and log. A
 * result of true means that the hub accepted the batch; false covers nothing sent, refused and
 * kept alike, so the tests look at the requests or the state to tell these apart. An upload with
 * failures first asks for a bundle, once per process, so that its code can go along in the
 * request.
 */
#include "RecordsTestKit.h"
#include "kits/feedback/FailureRecordsDevice.h"
#include "platform/Platform.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace tessel;
using namespace std::chrono_literals;
using FailureRecords::Entry;
using FailureRecords::Stamp;
using FailureRecords::State;
using test::FakeReply;
using test::RecordsWorld;

namespace {
// The time is passed to the upload and decides the day that is counted, "2025-03-04". Noon leaves
// room for a later upload on the same UTC day.
const QDateTime uploadNoon(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC);

// One pending failure and the "opened" stamp, nothing sent yet.
State uploadStartState()
{
    // Built anew at each call, so a test can compare what was kept with uploadStartState().pending
    // after an upload has changed the stored state.
    State state;
    state.pending = {test::recordsEntry(QStringLiteral("disk_full"), 3)};
    // There is no "signed_in" step here, so the first upload with a token adds it and settled
    // batches show two sent steps.
    state.journey.insert(QStringLiteral("opened"),
                         Stamp{QStringLiteral("2025-03-01T08:00:00Z"), std::nullopt});
    return state;
}

// Upper case only: the text that QUuid gives by itself is in lower case and has braces, and would
// not match.
const QRegularExpression
    uploadIdForm(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
} // namespace

// An upload of the failure records: the request, the service's answers, the daily limit and the failure
// bundle that the first upload of a process attaches.
class tst_FailureRecordsUpload : public QObject
{
    Q_OBJECT
private slots:
    void requestCarriesTheBatch();
    void buildNumber_data();
    void buildNumber();
    void counts_data();
    void counts();
    void answers_data();
    void answers();
    void answerWithoutAUsableStatusIsKept();
    void deviceTexts_data();
    void deviceTexts();
    void keptBatchIsOfferedAgainUnderItsId();
    void refusedBatchGetsANewIdNextTime();
    void countThatGrewInFlightKeepsTheDifference();
    void noAnswerKeepsEverything();
    void tokenRefusedRunsOnTheMainThread();
    void dailyLimit();
    void signedOutSendsNothing();
    void tokenSourceThatNeverAnswersHoldsNothing();
    void stepsOnlySendNoEventsAndNoBundle();
    void bundleIsPostedOnceAndItsCodeTravels();
    void bundleAnswersWithoutACode_data();
    void bundleAnswersWithoutACode();
    void uploaderThatNeverAnswersIsGivenUp();
    void uploaderAnsweringTwiceCountsOnce();
    void lateUploaderAnswerIsDropped();
};

// Checks one complete request field by field. The second entry and the extra step cover the
// variants with an account kind and with a feature.
void tst_FailureRecordsUpload::requestCarriesTheBatch()
{
    RecordsWorld world;
    // The blanks and the newline around the token have to be trimmed, since the header is expected
    // as "Bearer tok-123".
    world.setToken(QStringLiteral("  tok-123 \n"));
    FeedbackConfiguration::tracksSuccess = true;
    State state = uploadStartState();
    state.pending.append(test::recordsEntry(QStringLiteral("gone"), 1, QStringLiteral("sync")));
    state.pending.last().account_kind = QStringLiteral("pro");
    state.journey.insert(QStringLiteral("first_action"),
                         Stamp{QStringLiteral("2025-03-02T08:00:00Z"), QStringLiteral("save")});
    world.useState(state);

    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QCOMPARE(world.uploads().size(), 1);
    const test::RecordedRequest request = world.uploads().first();
    QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer tok-123"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    QVERIFY(!request.body.contains('\n'));
    const QJsonObject body = world.uploadBody(0);
    // Neither "counts" nor "bundle_id" is listed: both are left out when there is nothing to put
    // in them.
    QCOMPARE(body.keys(), (QStringList{"build", "events", "hw", "journey", "os", "schema", "signed_in",
                                       "tracks_success", "upload_id", "version"}));
    QCOMPARE(body.value("schema"), QJsonValue("kestrano.struggle.v1"));
    QVERIFY(uploadIdForm.match(body.value("upload_id").toString()).hasMatch());
    QCOMPARE(body.value("version"), QJsonValue("1.4"));
    // Configured as the text "210" but sent as a JSON number.
    QCOMPARE(body.value("build"), QJsonValue(210));
    QCOMPARE(body.value("os"), QJsonValue(Platform::osLine()));
    // Only the type is checked, because the amount depends on the machine that runs the test.
    QVERIFY(body.value("hw").toObject().value("ram_gb").isDouble());
    QCOMPARE(body.value("signed_in"), QJsonValue(true));
    QCOMPARE(body.value("tracks_success"), QJsonValue(true));
    // Unlike the store file, the request spells out a missing account kind as null, so each event
    // has the same six keys.
    QCOMPARE(body.value("events").toArray(), (QJsonArray{QJsonObject{{"ts", "2026-03-08T09:00:00Z"},
                                                                     {"event", "action_failed"},
                                                                     {"feature", "save"},
                                                                     {"count", 3},
                                                                     {"code", "disk_full"},
                                                                     {"account_kind", QJsonValue::Null}},
                                                         QJsonObject{{"ts", "2026-03-08T09:00:00Z"},
                                                                     {"event", "action_failed"},
                                                                     {"feature", "sync"},
                                                                     {"count", 1},
                                                                     {"code", "gone"},
                                                                     {"account_kind", "pro"}}}));
    // Sorted by name; "signed_in" stamped by this first upload with a token.
    QCOMPARE(body.value("journey").toArray(),
             (QJsonArray{
                 QJsonObject{{"step", "first_action"}, {"ts", "2025-03-02T08:00:00Z"}, {"feature", "save"}},
                 QJsonObject{{"step", "opened"}, {"ts", "2025-03-01T08:00:00Z"}},
                 QJsonObject{{"step", "signed_in"}, {"ts", "2025-03-04T12:00:00Z"}}}));

    // The file never holds a null account kind.
    QVERIFY(!world.storeBytes().contains("null"));
}

// The whole text has to be an integer that fits into 64 bits, with an optional sign; anything else
// is sent as 0. The row with twenty nines is above 9223372036854775807 and therefore gives 0, not
// a clamped value.
void tst_FailureRecordsUpload::buildNumber_data()
{
    QTest::addColumn<QString>("build");
    QTest::addColumn<qint64>("sent");
    QTest::addRow("digits") << "210" << qint64(210);
    QTest::addRow("with a full stop") << "1.4" << qint64(0);
    QTest::addRow("empty") << "" << qint64(0);
    QTest::addRow("plus sign") << "+7" << qint64(7);
    QTest::addRow("minus sign") << "-3" << qint64(-3);
    QTest::addRow("beyond 64 bits") << "99999999999999999999" << qint64(0);
    QTest::addRow("inner blank") << "2 10" << qint64(0);
}

void tst_FailureRecordsUpload::buildNumber()
{
    QFETCH(QString, build);
    QFETCH(qint64, sent);
    RecordsWorld world;
    Feedback::configure([build](FeedbackConfiguration &configuration) { configuration.build = build; });
    // payload() is called directly, so no batch, token or hub is needed to see how the build text
    // is converted.
    const QJsonObject body = FailureRecords::payload({}, {}, QStringLiteral("ID"), std::nullopt, {});
    // The default of -1 comes back when the field is missing or not a number, which keeps that
    // case apart from a genuine 0.
    QCOMPARE(body.value("build").toInteger(-1), sent);
}

// A count is sent only if its name consists of lower case letters and underscores and its value is
// not negative. Digits are not allowed here, although the names of events and accounts may have
// them: "shown2" is left out. A value of 0 stays.
void tst_FailureRecordsUpload::counts_data()
{
    QTest::addColumn<QVariantMap>("given");
    QTest::addColumn<QJsonValue>("sent");
    QTest::addRow("lower case and underscores kept")
        << QVariantMap{{"events_shown", 4}, {"zero", 0}}
        << QJsonValue(QJsonObject{{"events_shown", 4}, {"zero", 0}});
    QTest::addRow("upper case, hyphen, digit, negative left out")
        << QVariantMap{{"Shown", 1}, {"shown-2", 1}, {"shown2", 1}, {"minus", -1}, {"kept", 2}}
        << QJsonValue(QJsonObject{{"kept", 2}});
    // When no count is left, the key is missing from the request and not sent as an empty object.
    // Undefined stands for the missing key.
    QTest::addRow("none survive") << QVariantMap{{"Shown", 1}, {"minus", -1}}
                                  << QJsonValue(QJsonValue::Undefined);
    QTest::addRow("41 characters") << QVariantMap{{QString(41, u'a'), 1}}
                                   << QJsonValue(QJsonValue::Undefined);
}

void tst_FailureRecordsUpload::counts()
{
    QFETCH(QVariantMap, given);
    QFETCH(QJsonValue, sent);
    RecordsWorld world;
    QMap<QString, qint64> counts;
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        counts.insert(it.key(), it.value().toLongLong());
    Feedback::configure([counts](FeedbackConfiguration &configuration) {
        // The hook holds its own copy of the map, so it does not depend on this test's local
        // variables when the upload calls it.
        configuration.recordCounts = [counts] { return counts; };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // value() returns Undefined for a missing key, so one comparison covers both kinds of rows.
    QCOMPARE(world.uploadBody(0).value("counts"), sent);
}

// Answers fall into three groups: 200 and 201 accept the batch, 400 and 413 refuse it for good,
// and the others leave it for a later try. Accepted and settled are separate columns because a
// refused batch is finished without being accepted.
void tst_FailureRecordsUpload::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("line");
    QTest::addRow("200") << 200 << true << true << "";
    QTest::addRow("201") << 201 << true << true << "";
    QTest::addRow("400") << 400 << false << true << "records: hub refused (400), batch dropped";
    QTest::addRow("413") << 413 << false << true << "records: hub refused (413), batch dropped";
    QTest::addRow("500") << 500 << false << false << "records: hub answered 500, kept for later";
    QTest::addRow("429") << 429 << false << false << "records: hub answered 429, kept for later";
    QTest::addRow("404") << 404 << false << false << "records: hub answered 404, kept for later";
    QTest::addRow("401") << 401 << false << false << "records: hub answered 401, kept for later";
}

// Runs the same batch against each status and checks both result and aftermath. A settled batch
// leaves nothing to send, whereas a kept one has to be unchanged down to its upload ID.
void tst_FailureRecordsUpload::answers()
{
    QFETCH(int, status);
    QFETCH(bool, accepted);
    QFETCH(bool, settled);
    QFETCH(QString, line);
    RecordsWorld world;
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", status));
    world.useState(uploadStartState());

    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(accepted));
    const State state = FailureRecords::snapshot();
    // The file has to agree with memory after every kind of answer, or a restart would offer a
    // settled batch again or lose the ID of a kept one.
    QCOMPARE(State::fromJson(world.storeBytes()), std::optional<State>(state));
    if (settled) {
        QVERIFY(state.pending.isEmpty());
        QCOMPARE(state.journeySent, (QStringList{"opened", "signed_in"}));
        // A refused batch counts toward the day just like an accepted one.
        QCOMPARE(state.sentToday, 1);
        QCOMPARE(state.uploadID, std::nullopt);
    } else {
        QCOMPARE(state.pending, uploadStartState().pending);
        QVERIFY(state.journeySent.isEmpty());
        QCOMPARE(state.sentToday, 0);
        // The ID that was sent stays in the state, so that the next try can use it again.
        QCOMPARE(state.uploadID, std::optional<QString>(world.uploadBody(0).value("upload_id").toString()));
    }
    // Holds for both groups: the day is noted even when the batch was kept and sentToday is still
    // 0.
    QCOMPARE(state.sentDay, QStringLiteral("2025-03-04"));
    QCOMPARE(world.logLines(), line.isEmpty() ? QStringList() : QStringList{line});
}

void tst_FailureRecordsUpload::answerWithoutAUsableStatusIsKept()
{
    RecordsWorld world;
    // A status line with the status 0: the network layer takes it for a broken transfer.
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 0));
    world.useState(uploadStartState());
    // The case ends like a missing connection and not like one of the answers above, which the
    // "offline" line shows.
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending, uploadStartState().pending);
    QCOMPARE(state.uploadID, std::optional<QString>(world.uploadBody(0).value("upload_id").toString()));
    QCOMPARE(state.sentToday, 0);
    // The 1 is the number of entries kept; the single entry has a count of 3.
    QCOMPARE(world.logLines(), QStringList{"records: offline, 1 kept"});
}

// One input is cleaned by two rules. Both keep letters, digits, hyphen, full stop and underscore;
// the chip text also keeps blanks, parentheses and the plus sign, while the model text keeps the
// comma.
void tst_FailureRecordsUpload::deviceTexts_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("model");
    // Only the @ is dropped from the chip text, so the blanks on both sides of it remain as two in
    // a row and are not collapsed.
    QTest::addRow("processor name") << "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz"
                                    << "Intel(R) Core(TM) i7-1165G7  2.80GHz"
                                    << "IntelRCoreTMi7-1165G72.80GHz";
    // The slash goes in both texts. The comma survives only in the model text, the blanks and the
    // plus sign only in the chip text.
    QTest::addRow("model name") << "ThinkPad X1/Carbon, Gen_9+"
                                << "ThinkPad X1Carbon Gen_9+"
                                << "ThinkPadX1Carbon,Gen_9";
    QTest::addRow("unknown") << "?"
                             << ""
                             << "";
    QTest::addRow("cut to 40") << QString(50, u'a') << QString(40, u'a') << QString(40, u'a');
    // Letters are judged by Unicode here, unlike in the failure codes, so the accented ones stay
    // while the trade mark sign goes.
    QTest::addRow("letters of other scripts")
        << QString::fromUtf8("Größe™") << QString::fromUtf8("Größe") << QString::fromUtf8("Größe");
}

void tst_FailureRecordsUpload::deviceTexts()
{
    QFETCH(QString, given);
    QFETCH(QString, chip);
    QFETCH(QString, model);
    QCOMPARE(FailureRecords::Device::chipText(given), chip);
    QCOMPARE(FailureRecords::Device::modelText(given), model);
}

// The first answer keeps the batch, the second accepts it. Both requests carry the same ID, so the
// repeat can be recognised as the same batch, and after acceptance the ID is cleared for the next
// one.
void tst_FailureRecordsUpload::keptBatchIsOfferedAgainUnderItsId()
{
    RecordsWorld world;
    world.hub.onSequence("POST", QStringLiteral("/api/app/struggle"),
                         {FakeReply::json("{}", 500), FakeReply::json("{}", 200)});
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QCOMPARE(world.uploads().size(), 2);
    QCOMPARE(world.uploadBody(1).value("upload_id"), world.uploadBody(0).value("upload_id"));
    QCOMPARE(FailureRecords::snapshot().uploadID, std::nullopt);
}

// A refused batch is dropped together with its ID. The second request therefore holds only the
// failure recorded afterwards, under a new ID, and both refusals count toward the day.
void tst_FailureRecordsUpload::refusedBatchGetsANewIdNextTime()
{
    RecordsWorld world;
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 413));
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("later"), std::nullopt);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QCOMPARE(world.uploads().size(), 2);
    QVERIFY(world.uploadBody(1).value("upload_id") != world.uploadBody(0).value("upload_id"));
    QCOMPARE(world.uploadBody(1).value("events").toArray().size(), 1);
    QCOMPARE(FailureRecords::snapshot().sentToday, 2);
}

// Settling a batch subtracts the count that was sent and does not delete the entry: 3 go out, 2
// more merge to make 5, and 5 - 3 = 2 remain with the original ts. Deleting the entry would lose
// the two later failures.
void tst_FailureRecordsUpload::countThatGrewInFlightKeepsTheDifference()
{
    RecordsWorld world;
    FakeReply slow = FakeReply::json("{}", 200);
    // Holds the answer back long enough for the two failures to be recorded while the request is
    // out.
    slow.delayMs = 400;
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), slow);
    State state;
    // Event, feature, missing account kind and code have to be those of the failures below, or
    // they would make an entry of their own instead of merging.
    state.pending = {Entry{QStringLiteral("2025-03-04T11:00:00Z"), QStringLiteral("action_failed"),
                           QStringLiteral("save"), std::nullopt, 3, QStringLiteral("disk_full")}};
    world.useState(state);

    // Starts at -1, so "not answered yet" differs from a refusal (0) and an acceptance (1). It is
    // atomic and shared because the callback may run on another thread and keeps its own
    // reference.
    auto result = std::make_shared<std::atomic<int>>(-1);
    // Used instead of world.upload() because the test has to go on while the request is under way.
    FailureRecords::uploadNow(uploadNoon, [result](bool accepted) { *result = accepted; });
    // The batch has to be on its way before the next failures, otherwise they could still be
    // counted into it and nothing would be left over.
    QVERIFY(world.hub.waitForRequests(1));
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    // Merged at once, while the request is still out.
    QCOMPARE(FailureRecords::snapshot().pending.value(0).count, 5);
    QTRY_COMPARE(result->load(), 1);
    const State after = FailureRecords::snapshot();
    QCOMPARE(after.pending.size(), 1);
    QCOMPARE(after.pending.first().count, 2);
    QCOMPARE(after.pending.first().ts, QStringLiteral("2025-03-04T11:00:00Z"));
}

void tst_FailureRecordsUpload::noAnswerKeepsEverything()
{
    RecordsWorld world;
    // A port that nobody listens on any more.
    quint16 closedPort = 0;
    {
        // Listening for a moment yields a free port number. The server closes at the end of the
        // block, so a connection to that port is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    qputenv("TESSEL_HUB_URL", QByteArray("http://127.0.0.1:") + QByteArray::number(closedPort));
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending, uploadStartState().pending);
    // The ID is kept although no service answered, so the next try goes out as the same batch.
    QVERIFY(state.uploadID.has_value());
    QCOMPARE(state.sentToday, 0);
    QCOMPARE(world.logLines(), QStringList{"records: offline, 1 kept"});
}

// A 401 answer calls the accountTokenRefused hook, and on the main thread, which is the one that
// runs this test. The batch is kept as with the other statuses that are not final.
void tst_FailureRecordsUpload::tokenRefusedRunsOnTheMainThread()
{
    RecordsWorld world;
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 401));
    // A null pointer means that the hook has not run. It is shared because the hook stays in the
    // configuration and may be called after upload() has returned.
    auto calledOn = std::make_shared<QThread *>(nullptr);
    Feedback::configure([calledOn](FeedbackConfiguration &configuration) {
        configuration.accountTokenRefused = [calledOn] { *calledOn = QThread::currentThread(); };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    // Repeats the check while the event loop runs, which a call queued to the main thread needs in
    // order to arrive.
    QTRY_VERIFY(*calledOn != nullptr);
    QCOMPARE(*calledOn, QThread::currentThread());
    QCOMPARE(FailureRecords::snapshot().pending, uploadStartState().pending);

    // Any other answer leaves the hook alone.
    *calledOn = nullptr;
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 403));
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    // Lets the event loop run for a while, so that a call wrongly queued for the 403 would show up
    // in the check below.
    QTest::qWait(100);
    QCOMPARE(*calledOn, nullptr);
}

// Twelve settled batches are allowed per UTC day. The state starts at eleven, so one more goes
// through and the next is held back until the date changes.
void tst_FailureRecordsUpload::dailyLimit()
{
    RecordsWorld world;
    State state = uploadStartState();
    // The eleven only count because this is the day of uploadNoon; an upload on another day starts
    // from zero.
    state.sentDay = QStringLiteral("2025-03-04");
    state.sentToday = 11;
    world.useState(state);

    // A kept answer does not count toward the day.
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 503));
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QCOMPARE(FailureRecords::snapshot().sentToday, 11);
    // The twelfth batch of the day goes.
    world.hub.on("POST", QStringLiteral("/api/app/struggle"), FakeReply::json("{}", 200));
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QCOMPARE(FailureRecords::snapshot().sentToday, 12);
    // The thirteenth does not, though failures wait.
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("late"), std::nullopt);
    // Noon plus 11 hours 59 minutes is 23:59, still the same UTC day.
    QCOMPARE(world.upload(uploadNoon.addSecs(11 * 3600 + 59 * 60)), std::optional<bool>(false));
    // The two are the kept 503 and the accepted 200. The upload over the limit made no request, so
    // its false does not come from the hub.
    QCOMPARE(world.uploads().size(), 2);
    // The first after midnight UTC sends, and the day starts again.
    QCOMPARE(world.upload(QDateTime(QDate(2025, 3, 5), QTime(0, 0, 1), Qt::UTC)), std::optional<bool>(true));
    QCOMPARE(world.uploads().size(), 3);
    const State after = FailureRecords::snapshot();
    QCOMPARE(after.sentDay, QStringLiteral("2025-03-05"));
    QCOMPARE(after.sentToday, 1);
}

// Without a token the upload stops before it changes or asks for anything: the file is the same to
// the byte, "signed_in" is not stamped and no bundle is posted. A token of nothing but white space
// counts as none.
void tst_FailureRecordsUpload::signedOutSendsNothing()
{
    RecordsWorld world;
    world.setToken(QStringLiteral(" \n"));
    world.useState(uploadStartState());
    const QByteArray before = world.storeBytes();
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QCOMPARE(world.storeBytes(), before);
    QVERIFY(!FailureRecords::snapshot().journey.contains(QStringLiteral("signed_in")));
    QVERIFY(world.hub.requests().isEmpty());
    QVERIFY(world.feedback.requests().isEmpty());

    world.setToken(std::nullopt);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QVERIFY(world.hub.requests().isEmpty());

    world.setToken(QStringLiteral("tok-123"));
    // The same state goes out as soon as there is a token, so the earlier tries have used nothing
    // up.
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // The steps are sorted by name, which puts "signed_in" after "opened" and makes it the last.
    QCOMPARE(world.uploadBody(0).value("journey").toArray().last().toObject().value("step"),
             QJsonValue("signed_in"));
}

// The token comes through a callback that a host may never call, so the upload waits a limited
// time and then gives up without a request.
void tst_FailureRecordsUpload::tokenSourceThatNeverAnswersHoldsNothing()
{
    RecordsWorld world;
    FailureRecords::setTokenWait(200ms);
    // Keeps the completion so that the test can call it after the wait is over.
    auto held = std::make_shared<FeedbackConfiguration::TextCompletion>();
    Feedback::configure([held](FeedbackConfiguration &configuration) {
        configuration.accountToken = [held](FeedbackConfiguration::TextCompletion done) {
            *held = std::move(done);
        };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QVERIFY(world.hub.requests().isEmpty());
    // Its late answer changes nothing, and the next upload is not held by the first.
    (*held)(QStringLiteral("tok-late"));
    QTest::qWait(100);
    QVERIFY(world.hub.requests().isEmpty());
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.accountToken = [](FeedbackConfiguration::TextCompletion done) {
            done(QStringLiteral("tok-123"));
        };
    });
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // Exactly one request in all: the late token did not start one of its own.
    QCOMPARE(world.uploads().size(), 1);
}

// Steps are worth an upload without any failure, but a bundle is not: it is only asked for when
// there are events. Once both steps are sent, the second upload has nothing to offer and makes no
// request.
void tst_FailureRecordsUpload::stepsOnlySendNoEventsAndNoBundle()
{
    RecordsWorld world;
    State state = uploadStartState();
    state.pending.clear();
    world.useState(state);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // The key is present with an empty array, not left out.
    QCOMPARE(world.uploadBody(0).value("events"), QJsonValue(QJsonArray()));
    QVERIFY(world.bundles().isEmpty());
    // Nothing left to offer: no request at all.
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(false));
    QCOMPARE(world.uploads().size(), 1);
}

// The bundle goes out before the batch, because the code in its answer has to be in the same
// upload as "bundle_id". Later uploads of the process carry that code again without posting a
// second bundle.
void tst_FailureRecordsUpload::bundleIsPostedOnceAndItsCodeTravels()
{
    RecordsWorld world;
    world.feedback.on("POST", QStringLiteral("/diagnostics"), FakeReply::json(R"({"code":"B-42"})", 201));
    Feedback::configure([](FeedbackConfiguration &configuration) {
        // A key is configured, yet the checks below want neither an authorization header nor an
        // x-fb-key header on the bundle.
        configuration.ingestKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        configuration.recordCounts = [] { return QMap<QString, qint64>{{"shown", 3}}; };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));

    QCOMPARE(world.bundles().size(), 1);
    const test::RecordedRequest posted = world.bundles().first();
    QCOMPARE(posted.headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(posted.headers.value("x-app"), QByteArray("tesselcalendar"));
    QCOMPARE(posted.headers.value("x-app-version"), QByteArray("1.4 (210)"));
    QCOMPARE(posted.headers.value("x-platform"), QByteArray("linux"));
    QCOMPARE(posted.headers.value("x-diag-reason"), QByteArray("failure"));
    QVERIFY(!posted.headers.contains("authorization"));
    QVERIFY(!posted.headers.contains("x-fb-key"));
    QVERIFY(!posted.body.contains('\n'));
    const QJsonObject bundle = QJsonDocument::fromJson(posted.body).object();
    // Much the same fields as a batch, but with "app" and "reason" and without an "upload_id".
    QCOMPARE(bundle.keys(), (QStringList{"app", "build", "counts", "events", "hw", "journey", "os", "reason",
                                         "schema", "signed_in", "tracks_success", "version"}));
    QCOMPARE(bundle.value("schema"), QJsonValue("feedbackhub.failure-bundle.v1"));
    QCOMPARE(bundle.value("app"), QJsonValue("tesselcalendar"));
    // The header only says "failure"; the body adds the feature of the failure.
    QCOMPARE(bundle.value("reason"), QJsonValue("failure:save"));
    // Empty although the state has an "opened" step: the steps travel with the batch only.
    QCOMPARE(bundle.value("journey"), QJsonValue(QJsonArray()));
    QCOMPARE(bundle.value("events").toArray().size(), 1);
    QCOMPARE(bundle.value("counts"), QJsonValue(QJsonObject{{"shown", 3}}));

    QCOMPARE(world.uploadBody(0).value("bundle_id"), QJsonValue("B-42"));
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("later"), std::nullopt);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // A new failure was needed to have something to send. The code is remembered from the first
    // upload, as the unchanged number of bundles shows.
    QCOMPARE(world.uploadBody(1).value("bundle_id"), QJsonValue("B-42"));
    QCOMPARE(world.bundles().size(), 1);
}

// A code counts only if the status is a success, the root is an object and "code" is a text that
// is not empty. Each row breaks one of these conditions.
void tst_FailureRecordsUpload::bundleAnswersWithoutACode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addRow("empty code") << 200 << QByteArray(R"({"code":""})");
    QTest::addRow("an array") << 200 << QByteArray(R"([{"code":"B-1"}])");
    QTest::addRow("code not text") << 200 << QByteArray(R"({"code":7})");
    QTest::addRow("500 with a code") << 500 << QByteArray(R"({"code":"B-1"})");
}

// A bundle that fails does not hold up the batch: it is accepted all the same, only without a
// "bundle_id".
void tst_FailureRecordsUpload::bundleAnswersWithoutACode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    RecordsWorld world;
    world.feedback.on("POST", QStringLiteral("/diagnostics"), FakeReply::json(body, status));
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QVERIFY(!world.uploadBody(0).contains("bundle_id"));
    // No second try in this process.
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("later"), std::nullopt);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QVERIFY(!world.uploadBody(1).contains("bundle_id"));
    // The failed attempt was the only one allowed, so the second upload had neither a code nor
    // another bundle.
    QCOMPARE(world.bundles().size(), 1);
}

// A host's own uploader takes the place of the built-in post, so the feedback service sees no
// bundle. If it does not answer within the wait, the batch goes out without a code.
void tst_FailureRecordsUpload::uploaderThatNeverAnswersIsGivenUp()
{
    RecordsWorld world;
    FailureRecords::setUploaderWait(200ms);
    auto asked = std::make_shared<QStringList>();
    Feedback::configure([asked](FeedbackConfiguration &configuration) {
        configuration.diagnosticsUploader =
            [asked](const QString &reason, FeedbackConfiguration::TextCompletion) { asked->append(reason); };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    // The uploader is told "failure:" and the feature, the same text that the built-in bundle has
    // as its reason.
    QCOMPARE(*asked, QStringList{"failure:save"});
    QVERIFY(!world.uploadBody(0).contains("bundle_id"));
    QVERIFY(world.bundles().isEmpty());
}

void tst_FailureRecordsUpload::uploaderAnsweringTwiceCountsOnce()
{
    RecordsWorld world;
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.diagnosticsUploader = [](const QString &, FeedbackConfiguration::TextCompletion done) {
            // From another thread, as a host's uploader may.
            QThread *thread = QThread::create([done] {
                // The thread works on its own copy of the completion, because the uploader returns
                // as soon as the thread is started. The first answer decides and the second must
                // neither replace it nor start anything.
                done(QStringLiteral("first"));
                done(QStringLiteral("second"));
            });
            // Nobody waits for the thread, so it has itself deleted once it has finished.
            QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            thread->start();
        };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QCOMPARE(world.uploadBody(0).value("bundle_id"), QJsonValue("first"));
}

// Unlike the uploader that stays silent, this one answers after the wait is over. By then the
// first batch has gone, and the code must not turn up in a later one either.
void tst_FailureRecordsUpload::lateUploaderAnswerIsDropped()
{
    RecordsWorld world;
    FailureRecords::setUploaderWait(100ms);
    auto held = std::make_shared<FeedbackConfiguration::TextCompletion>();
    Feedback::configure([held](FeedbackConfiguration &configuration) {
        configuration.diagnosticsUploader =
            [held](const QString &, FeedbackConfiguration::TextCompletion done) { *held = std::move(done); };
    });
    world.useState(uploadStartState());
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QVERIFY(!world.uploadBody(0).contains("bundle_id"));
    // Makes sure that the uploader was really asked, since an empty completion could not be called
    // in the next line.
    QVERIFY(*held);
    (*held)(QStringLiteral("late"));
    // Gives the second upload something to send, and so a body in which a wrongly remembered code
    // would appear as "bundle_id".
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("later"), std::nullopt);
    QCOMPARE(world.upload(uploadNoon), std::optional<bool>(true));
    QVERIFY(!world.uploadBody(1).contains("bundle_id"));
}

// Defines a main function of its own, so this source has to be built as a separate program from
// the other test.
QTEST_GUILESS_MAIN(tst_FailureRecordsUpload)
#include "tst_FailureRecordsUpload.moc"
