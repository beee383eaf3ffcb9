/*
 * Sends feedback reports to a fake HTTP server and compares the outcome, the requests it received
 * and the files left on disk. A test sets the server's answers and the configuration first, then
 * sends, flushes or delivers and waits for the callback. A report the service accepts leaves no
 * file in the outbox, while a failed or refused one stays there for a later flush. The last tests
 * cover the picture, which is uploaded ahead of the report so that its address, or the reason it
 * failed, can travel with the words.
 */
#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackOutbox.h"
#include "kits/feedback/IdeaNudge.h"
#include "platform/CallLog.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;
using Outcome = tessel::Feedback::SendOutcome;

namespace {
// 1 once a sent report told the idea nudge (its last submission time is set), else 0.
int submissionsRecorded()
{
    // This is a time and not a tally, so two sent reports still give 1.
    return Defaults::standard().doubleOr(IdeaNudge::prefix() + QStringLiteral("lastSubmitAt"), 0) > 0 ? 1 : 0;
}

// Installs a source that answers at once. Passing none means a source without a token, which is a
// different case from having no source at all.
void installToken(const std::optional<QString> &token)
{
    Feedback::configure([token](FeedbackConfiguration &configuration) {
        configuration.accountToken = [token](FeedbackConfiguration::TextCompletion done) { done(token); };
    });
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as empty, so comparing it with a posted body fails instead
    // of passing unnoticed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// Reports to the feedback service: the answers, the headers, the outbox around each send and the
// flush of what it kept, the body and its bundle, and the road from a picture to a sent report.
class tst_FeedbackReports : public QObject
{
    Q_OBJECT
private slots:
    void unconfiguredSendsAndStoresNothing_data();
    void unconfiguredSendsAndStoresNothing();
    void answers_data();
    void answers();
    void unreachableServiceFailsAndKeepsTheReport();
    void headers_data();
    void headers();
    void refusedReportIsFlushedLaterAsStored();
    void flushPostsInNameOrderAndCountsTheSent();
    void flushUnconfiguredPostsNothing();
    void unwritableOutboxStillPosts();
    void bodyCarriesEveryKey();
    void bundleEntries_data();
    void bundleEntries();
    void hostDiagnosticsAreRedacted();
    void deliverOutcome_data();
    void deliverOutcome();
    void reducedFormsKeepOnlyTheCode();
};

void tst_FeedbackReports::unconfiguredSendsAndStoresNothing_data()
{
    QTest::addColumn<QString>("appKey");
    QTest::addColumn<QString>("ingestKey");
    QTest::addRow("empty app key") << QString() << QString::fromLatin1(FeedbackWorld::ingestKey);
    // Either key missing is enough to stop a send; the row above leaves out the other one.
    QTest::addRow("empty ingest key with the app key set") << QStringLiteral("tesselcalendar") << QString();
}

void tst_FeedbackReports::unconfiguredSendsAndStoresNothing()
{
    QFETCH(QString, appKey);
    QFETCH(QString, ingestKey);
    FeedbackWorld world;
    // The server would accept the report, so a failure here can only come from the check made
    // before posting.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"R-1"})"));
    Feedback::configure([&](FeedbackConfiguration &configuration) {
        configuration.appKey = appKey;
        configuration.ingestKey = ingestKey;
    });
    const auto outcome = test::sendAndWait(FeedbackIntent::bug, QStringLiteral("It froze"));
    QCOMPARE(outcome, Outcome::failed());
    QVERIFY(world.server.requests().isEmpty());
    // Not even the folder is made: the keys are checked before anything is saved.
    QVERIFY(!world.outboxFolderExists());
    QCOMPARE(submissionsRecorded(), 0);
}

void tst_FeedbackReports::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Outcome>("expected");
    const QString long500(500, QLatin1Char('w'));
    // The code has to be a JSON string. The number 42 is not converted, and the report counts as
    // not taken even though the status is 200.
    QTest::addRow("2xx with a numeric code fails")
        << 200 << QByteArray(R"({"code":42})") << Outcome::failed();
    QTest::addRow("2xx with a body that is no JSON fails")
        << 200 << QByteArray("thanks") << Outcome::failed();
    QTest::addRow("2xx without a code fails") << 201 << QByteArray(R"({"id":"x"})") << Outcome::failed();
    // A code is passed on exactly as received, unlike the refusal texts below, which are trimmed.
    QTest::addRow("a padded text code is sent unchanged")
        << 200 << QByteArray(R"({"code":" X "})") << Outcome::sent(QStringLiteral(" X "));
    // What counts is that the code is there as text, not that it says anything. Any 2xx status
    // will do, here 202.
    QTest::addRow("an empty text code is sent") << 202 << QByteArray(R"({"code":""})") << Outcome::sent({});
    QTest::addRow("403 refusal with a padded message is refused, trimmed")
        << 403 << QByteArray(R"({"refusal":"spam","message":"  Too many reports today.\n "})")
        << Outcome::refused(QStringLiteral("Too many reports today."));
    // The error text stands in when there is no message, and it is trimmed in the same way.
    QTest::addRow("403 refusal with only an error is refused with it")
        << 403 << QByteArray(R"({"refusal":"blocked","error":" Account blocked "})")
        << Outcome::refused(QStringLiteral("Account blocked"));
    // Both texts are empty once trimmed, which leaves nothing to show the user, so the answer is a
    // plain failure and not a refusal.
    QTest::addRow("403 refusal with message and error blank fails")
        << 403 << QByteArray(R"({"refusal":"spam","message":"  ","error":"\n"})") << Outcome::failed();
    // A refusal needs a non-empty `refusal` entry; a readable message alone does not make one, as
    // the next row shows too.
    QTest::addRow("403 with an empty refusal fails whatever the message")
        << 403 << QByteArray(R"({"refusal":"","message":"No"})") << Outcome::failed();
    QTest::addRow("403 without a refusal fails")
        << 403 << QByteArray(R"({"message":"No"})") << Outcome::failed();
    // The message is cut, not rejected: 500 characters go in and the first 300 come out.
    QTest::addRow("403 with a 500-character message keeps its first 300")
        << 403
        << QJsonDocument(QJsonObject{{QStringLiteral("refusal"), QStringLiteral("spam")},
                                     {QStringLiteral("message"), long500}})
               .toJson(QJsonDocument::Compact)
        << Outcome::refused(long500.left(300));
    // The status is judged before the body, so a code in a 500 answer counts for nothing.
    QTest::addRow("500 fails") << 500 << QByteArray(R"({"code":"R-1"})") << Outcome::failed();
}

void tst_FeedbackReports::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Outcome, expected);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(body, status));

    const auto outcome = test::sendAndWait(FeedbackIntent::idea, QStringLiteral("A week view"));
    QCOMPARE(outcome, expected);
    // Exactly one post whatever the answer. A failure is not retried within the send.
    QCOMPARE(world.server.requestsTo(QStringLiteral("/report")).size(), 1);
    const bool sent = expected.kind == Outcome::Kind::sent;
    // A report the service did not take stays in the outbox, byte for byte as posted.
    const QStringList files = world.outboxFiles();
    // Failed and refused reports alike leave one file; a sent one leaves none.
    QCOMPARE(files.size(), sent ? 0 : 1);
    if (!sent) {
        QCOMPARE(readFile(FeedbackOutbox::directory() + files.first()),
                 world.server.requestsTo(QStringLiteral("/report")).first().body);
    }
    // Refusals and failures must not count as a submission for the idea nudge.
    QCOMPARE(submissionsRecorded(), sent ? 1 : 0);
}

void tst_FeedbackReports::unreachableServiceFailsAndKeepsTheReport()
{
    FeedbackWorld world;
    // A port on which nothing listens: the connection is refused at once.
    qputenv("TESSEL_FEEDBACK_URL", "http://127.0.0.1:1");
    const auto outcome = test::sendAndWait(FeedbackIntent::praise, QStringLiteral("Lovely"));
    QCOMPARE(outcome, Outcome::failed());
    // Without any answer from the service the report is kept just as after a bad one.
    QCOMPARE(world.outboxFiles().size(), 1);
    QCOMPARE(submissionsRecorded(), 0);
}

void tst_FeedbackReports::headers_data()
{
    // Tells having no source apart from a source that answers none; both must lead to no header.
    QTest::addColumn<bool>("hasSource");
    QTest::addColumn<std::optional<QString>>("token");
    QTest::addColumn<QByteArray>("authorization"); // empty: no header
    QTest::addRow("no token source") << false << std::optional<QString>() << QByteArray();
    QTest::addRow("the source has none") << true << std::optional<QString>() << QByteArray();
    QTest::addRow("empty token") << true << std::optional<QString>(QString()) << QByteArray();
    // Trimming leaves nothing, and an empty token means no header instead of a bare "Bearer ".
    QTest::addRow("token of only blanks")
        << true << std::optional<QString>(QStringLiteral("  \n\t")) << QByteArray();
    // The blank in front and the line break behind are removed before the prefix goes on. A line
    // break inside a header value would not be valid HTTP.
    QTest::addRow("padded token is trimmed")
        << true << std::optional<QString>(QStringLiteral(" tok-123\n")) << QByteArray("Bearer tok-123");
}

void tst_FeedbackReports::headers()
{
    QFETCH(bool, hasSource);
    QFETCH(std::optional<QString>, token);
    QFETCH(QByteArray, authorization);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"R-1"})"));
    if (hasSource) installToken(token);

    QCOMPARE(test::sendAndWait(FeedbackIntent::bug, QStringLiteral("x")),
             Outcome::sent(QStringLiteral("R-1")));
    const auto request = world.server.requestsTo(QStringLiteral("/report")).first();
    QCOMPARE(request.method, QByteArray("POST"));
    // The ingest key goes out in each row, with or without an account token.
    QCOMPARE(request.headers.value("x-fb-key"), QByteArray(FeedbackWorld::ingestKey));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // Reading a missing header gives an empty value, so the comparison below can't tell a missing
    // header from an empty one. This check does.
    QCOMPARE(request.headers.contains("authorization"), !authorization.isEmpty());
    QCOMPARE(request.headers.value("authorization"), authorization);
}

void tst_FeedbackReports::refusedReportIsFlushedLaterAsStored()
{
    FeedbackWorld world;
    installToken(QStringLiteral("tok-123"));
    // The refusal makes the first send leave its report in the outbox, which is what the flush
    // later picks up.
    world.server.on("POST", QStringLiteral("/report"),
                    FakeReply::json(R"({"refusal":"busy","message":"Try later."})", 403));
    QCOMPARE(test::sendAndWait(FeedbackIntent::bug, QStringLiteral("It froze")),
             Outcome::refused(QStringLiteral("Try later.")));
    QCOMPARE(world.outboxFiles().size(), 1);
    const auto first = world.server.requestsTo(QStringLiteral("/report")).first();
    QCOMPARE(first.headers.value("authorization"), QByteArray("Bearer tok-123"));

    // Replaces the earlier answer for the same path, so the service now accepts what it refused
    // before.
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"R-9"})"));
    QCOMPARE(test::flushAndWait(), 1);
    // The server keeps its earlier requests, so index 0 is the first send and index 1 the flush.
    const auto again = world.server.requestsTo(QStringLiteral("/report")).at(1);
    // The body is the stored one byte for byte, so the report keeps its client_report_id across
    // both posts.
    QCOMPARE(again.body, first.body);
    // The token source is still installed, yet a flushed report goes out without the account token
    // and with the ingest key alone.
    QVERIFY(!again.headers.contains("authorization"));
    QCOMPARE(again.headers.value("x-fb-key"), QByteArray(FeedbackWorld::ingestKey));
    QVERIFY(world.outboxFiles().isEmpty());
    // A report delivered by a flush doesn't tell the idea nudge; only a direct send does.
    QCOMPARE(submissionsRecorded(), 0);
}

void tst_FeedbackReports::flushPostsInNameOrderAndCountsTheSent()
{
    FeedbackWorld world;
    // A fresh world has no outbox folder, and opening a file for writing does not create one.
    QDir().mkpath(FeedbackOutbox::directory());
    const QStringList names = {QStringLiteral("A.json"), QStringLiteral("B.json"), QStringLiteral("C.json")};
    for (const QString &name : names) {
        QFile file(FeedbackOutbox::directory() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each body carries its own file name, so the order of the posts can be read from the
        // requests.
        file.write("{\"name\":\"" + name.toUtf8() + "\"}");
    }
    // Answers are handed out in turn: A is accepted, B gets a 500 and C is accepted.
    world.server.onSequence(
        "POST", QStringLiteral("/report"),
        {FakeReply::json(R"({"code":"1"})"), FakeReply::json("{}", 500), FakeReply::json(R"({"code":"3"})")});
    // A and C make two. B's failure neither counts nor stops the flush from going on to C.
    QCOMPARE(test::flushAndWait(), 2);
    const auto requests = world.server.requestsTo(QStringLiteral("/report"));
    QCOMPARE(requests.size(), 3);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(requests.at(i).body, "{\"name\":\"" + names.at(i).toUtf8() + "\"}");
    // The failed one stays for the next flush, while the accepted ones are gone.
    QCOMPARE(world.outboxFiles(), QStringList{QStringLiteral("B.json")});
}

void tst_FeedbackReports::flushUnconfiguredPostsNothing()
{
    FeedbackWorld world;
    QDir().mkpath(FeedbackOutbox::directory());
    QFile file(FeedbackOutbox::directory() + QStringLiteral("A.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    // Closed so that the contents are on disk before the flush looks at the folder.
    file.close();
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"1"})"));
    // The app key stays set, so the missing ingest key alone must hold the flush back.
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.ingestKey.clear(); });
    // Nothing is posted and the stored report is left alone, ready for when the keys are there.
    QCOMPARE(test::flushAndWait(), 0);
    QVERIFY(world.server.requests().isEmpty());
    QCOMPARE(world.outboxFiles(), QStringList{QStringLiteral("A.json")});
}

void tst_FeedbackReports::unwritableOutboxStillPosts()
{
    FeedbackWorld world;
    // The outbox would sit below a plain file, so no folder can be made there.
    const QString blocker = world.home.file(QStringLiteral("blocker"));
    QFile plain(blocker);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    FeedbackOutbox::setDirectory(blocker + QStringLiteral("/FeedbackOutbox"));
    world.server.on("POST", QStringLiteral("/report"),
                    FakeReply::json(R"({"refusal":"x","message":"No"})", 403));
    // The refusal text can only have come from the server, so the post went ahead although nothing
    // could be saved first.
    QCOMPARE(test::sendAndWait(FeedbackIntent::idea, QStringLiteral("x")),
             Outcome::refused(QStringLiteral("No")));
    QCOMPARE(world.server.requestsTo(QStringLiteral("/report")).size(), 1);
    QVERIFY(!QDir(FeedbackOutbox::directory()).exists());
}

void tst_FeedbackReports::bodyCarriesEveryKey()
{
    FeedbackWorld world;
    // The 400 ms are there on purpose: the bundle's `ts` is expected as 09:30:00Z, with the
    // fraction dropped.
    const Clock::Override clock(QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0, 400), Qt::UTC));
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"R-1"})"));
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.productName = QStringLiteral("Tessel Calendar");
    });
    // Message and contact are padded to show that they are posted as typed, without trimming.
    QCOMPARE(test::sendAndWait(FeedbackIntent::bug, QStringLiteral("  It froze\n"),
                               QStringLiteral(" ada@example.com"),
                               QStringLiteral("https://fb.example/screenshot/9")),
             Outcome::sent(QStringLiteral("R-1")));
    // A second report, sent so that its id can be compared with the first one's.
    QCOMPARE(test::sendAndWait(FeedbackIntent::bug, QStringLiteral("again")),
             Outcome::sent(QStringLiteral("R-1")));

    const auto requests = world.server.requestsTo(QStringLiteral("/report"));
    const QJsonObject body = test::jsonObject(requests.at(0).body);
    QStringList keys = body.keys();
    keys.sort();
    // The complete set of keys, so a key added to or dropped from the body has to be changed here
    // as well.
    QCOMPARE(keys, (QStringList{"app_key", "bundle", "client_report_id", "contact", "intent", "message",
                                "platform", "product", "screenshot_url", "version"}));
    QCOMPARE(body.value("app_key").toString(), QStringLiteral("tesselcalendar"));
    QCOMPARE(body.value("version").toString(), QStringLiteral("2.4"));
    QCOMPARE(body.value("platform").toString(), QStringLiteral("linux"));
    QCOMPARE(body.value("product").toString(), QStringLiteral("Tessel Calendar"));
    QCOMPARE(body.value("intent").toString(), QStringLiteral("bug"));
    QCOMPARE(body.value("message").toString(), QStringLiteral("  It froze\n"));
    QCOMPARE(body.value("contact").toString(), QStringLiteral(" ada@example.com"));
    QCOMPARE(body.value("screenshot_url").toString(), QStringLiteral("https://fb.example/screenshot/9"));
    const QString id = body.value("client_report_id").toString();
    QVERIFY2(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(id)
            .hasMatch(),
        qPrintable(id));
    // Each send makes a new id, in contrast to a flush, which repeats the stored one.
    QVERIFY(test::jsonObject(requests.at(1).body).value("client_report_id").toString() != id);

    const QJsonObject bundle = body.value("bundle").toObject();
    keys = bundle.keys();
    keys.sort();
    // What a bundle holds when the host installs nothing. Diagnostics, extras and the composer's
    // code add entries only when they are set.
    QCOMPARE(keys, (QStringList{"app_version", "channel", "os", "thermal", "ts"}));
    QCOMPARE(bundle.value("app_version").toString(), QStringLiteral("2.4 (118)"));
    QCOMPARE(bundle.value("ts").toString(), QStringLiteral("2026-03-01T09:30:00Z"));
    QCOMPARE(bundle.value("os").toString(), Platform::osLine());
    // A missing or non-numeric value would give -1, so this shows that a 0 is really there.
    QCOMPARE(bundle.value("thermal").toInt(-1), 0);
    QCOMPARE(bundle.value("channel").toString(), QStringLiteral("unknown"));
}

void tst_FeedbackReports::bundleEntries_data()
{
    QTest::addColumn<QVariantMap>("extras"); // none installed when empty
    QTest::addColumn<QString>("composerCode");
    QTest::addColumn<QVariantMap>("expected"); // entries that must be there, with their values
    QTest::addColumn<QStringList>("absent");
    // The bundle's own entries win over the host's extras, so a host can add facts but not replace
    // the system's.
    QTest::addRow("an extra os does not replace the system's")
        << QVariantMap{{"os", "Plan 9"}} << QString() << QVariantMap{{"os", Platform::osLine()}}
        << QStringList();
    QTest::addRow("an extra under a new key with a number is added")
        << QVariantMap{{"retries", 3}} << QString() << QVariantMap{{"retries", 3}} << QStringList();
    // JSON has neither a date type nor NaN. Such entries are left out one by one, and the rest of
    // the bundle still goes.
    QTest::addRow("an extra that is no JSON value is skipped")
        << QVariantMap{{"when", QDateTime::fromMSecsSinceEpoch(0)}, {"nan", qQNaN()}} << QString()
        << QVariantMap() << QStringList{"when", "nan"};
    // The host's code stands alone. Without this rule its code would appear beside a reason that
    // belongs to the composer's code.
    QTest::addRow("an extra diag_code suppresses the composer's code and reason")
        << QVariantMap{{"diag_code", "HOST-1"}} << QStringLiteral("ABCD-1234")
        << QVariantMap{{"diag_code", "HOST-1"}} << QStringList{"diag_reason"};
    QTest::addRow("the composer's code comes with user-report")
        << QVariantMap() << QStringLiteral("ABCD-1234")
        << QVariantMap{{"diag_code", "ABCD-1234"}, {"diag_reason", "user-report"}} << QStringList();
    // An empty code is treated like none, and the reason stays out along with it.
    QTest::addRow("an empty composer code adds nothing")
        << QVariantMap() << QString() << QVariantMap() << QStringList{"diag_code", "diag_reason"};
}

void tst_FeedbackReports::bundleEntries()
{
    QFETCH(QVariantMap, extras);
    QFETCH(QString, composerCode);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, absent);
    FeedbackWorld world;
    Feedback::configure([&](FeedbackConfiguration &configuration) {
        if (!extras.isEmpty()) configuration.bundleExtras = [extras] { return extras; };
        // Set in each row, so the rows without a code store an empty text here and not an absent
        // value.
        configuration.composerDiagCode = composerCode;
    });
    // Serialised as the report is, so what is checked is what would go out.
    const QJsonObject bundle = QJsonObject::fromVariantMap(Feedback::bundle(std::nullopt));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(bundle.value(it.key()).toVariant(), it.value());
    for (const QString &key : absent)
        QVERIFY2(!bundle.contains(key), qPrintable(key));
    // Extras must not push out the bundle's own entries, whichever row runs.
    QCOMPARE(bundle.value("app_version").toString(), QStringLiteral("2.4 (118)"));
}

void tst_FeedbackReports::hostDiagnosticsAreRedacted()
{
    FeedbackWorld world;
    Feedback::configure([](FeedbackConfiguration &configuration) {
        configuration.diagnosticsAttachment = [] {
            // Free text with an address in the middle: the address has to go while the words
            // around it stay readable.
            return std::optional<QString>(QStringLiteral("sync ok for ada@example.com"));
        };
        configuration.bundleExtras = [] {
            return QVariantMap{{"session_token", "abc123"}, {"calendars", 4}};
        };
    });
    const QVariantMap bundle = Feedback::bundle(std::nullopt);
    const QString diagnostics = bundle.value("diagnostics").toString();
    QVERIFY(diagnostics.startsWith(QStringLiteral("sync ok for ")));
    QVERIFY2(!diagnostics.contains(QStringLiteral("ada@example.com")), qPrintable(diagnostics));
    // The key stays and its value is replaced whole, while the harmless count below passes through
    // as a number.
    QCOMPARE(bundle.value("session_token").toString(), QStringLiteral("[redacted]"));
    QCOMPARE(bundle.value("calendars").toInt(), 4);
}

void tst_FeedbackReports::deliverOutcome_data()
{
    QTest::addColumn<FakeReply>("upload");
    QTest::addColumn<FakeReply>("report");
    QTest::addColumn<bool>("uploaded");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("noted");
    // The note needs both halves: the upload failed and the words were sent. The other two rows
    // each take one half away.
    QTest::addRow("upload 404, words sent: the note")
        << FakeReply::json("{}", 404) << FakeReply::json(R"({"code":"R-1"})") << false
        << Outcome::sent(QStringLiteral("R-1")) << true;
    // The note says that the words were sent, which would be untrue after a refusal.
    QTest::addRow("upload 404, words refused: no note")
        << FakeReply::json("{}", 404) << FakeReply::json(R"({"refusal":"x","message":"No"})", 403) << false
        << Outcome::refused(QStringLiteral("No")) << false;
    QTest::addRow("uploaded, words sent: no note")
        << FakeReply::json(R"({"id":"shot-7"})") << FakeReply::json(R"({"code":"R-1"})") << true
        << Outcome::sent(QStringLiteral("R-1")) << false;
}

void tst_FeedbackReports::deliverOutcome()
{
    QFETCH(FakeReply, upload);
    QFETCH(FakeReply, report);
    QFETCH(bool, uploaded);
    QFETCH(Outcome, outcome);
    QFETCH(bool, noted);
    FeedbackWorld world;
    world.server.on("POST", QStringLiteral("/screenshot"), upload);
    world.server.on("POST", QStringLiteral("/report"), report);
    // Not a picture that could be decoded. It still arrives unchanged and as image/jpeg, so
    // delivery passes the bytes on without decoding or re-encoding them.
    const QByteArray picture("\xff\xd8\xff\xe0 not really a jpeg", 21);

    const auto delivery =
        test::waitFor<Feedback::Delivery>([&](std::function<void(Feedback::Delivery)> done) {
            Feedback::deliverOutcome(FeedbackIntent::bug, QStringLiteral("It froze"), QString(), picture,
                                     [done](const Feedback::Delivery &d) { done(d); });
        });
    // Has to hold before the delivery is read through the arrow below.
    QVERIFY(delivery);
    QCOMPARE(delivery->outcome, outcome);
    QCOMPARE(delivery->screenshotNote,
             noted ? std::optional<QString>(QStringLiteral("Screenshot didn't upload; your words were sent."))
                   : std::nullopt);

    const auto uploads = world.server.requestsTo(QStringLiteral("/screenshot"));
    // One attempt even after the 404; the report then goes out without the picture.
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first().body, picture);
    QCOMPARE(uploads.first().headers.value("content-type"), QByteArray("image/jpeg"));
    const QJsonObject body =
        test::jsonObject(world.server.requestsTo(QStringLiteral("/report")).first().body);
    const QJsonObject bundle = body.value("bundle").toObject();
    if (uploaded) {
        // The address is built from the service's base and the id in the upload's answer, here
        // ending in /screenshot/shot-7.
        QCOMPARE(body.value("screenshot_url").toString(),
                 world.server.baseUrl() + QStringLiteral("/screenshot/shot-7"));
        QVERIFY(!bundle.contains("screenshot_upload"));
    } else {
        // A missing entry and an empty one both read as an empty string, so this checks only that
        // no address is claimed.
        QCOMPARE(body.value("screenshot_url").toString(), QString());
        // The reason travels inside the bundle, so whoever reads the report can tell a failed
        // upload from a report sent without a picture.
        QCOMPARE(bundle.value("screenshot_upload").toString(), QStringLiteral("failed: HTTP 404"));
    }
}

void tst_FeedbackReports::reducedFormsKeepOnlyTheCode()
{
    FeedbackWorld world;
    using Code = std::optional<QString>;
    world.server.on("POST", QStringLiteral("/report"), FakeReply::json(R"({"code":"R-5"})"));
    const auto sent = test::waitFor<Code>([](std::function<void(Code)> done) {
        // This form passes on the code alone; a refusal's text has no way through it.
        Feedback::send(FeedbackIntent::idea, QStringLiteral("x"), {}, {}, std::nullopt, done);
    });
    QVERIFY(sent);
    QCOMPARE(*sent, Code(QStringLiteral("R-5")));

    world.server.on("POST", QStringLiteral("/report"),
                    FakeReply::json(R"({"refusal":"x","message":"No"})", 403));
    const auto refused = test::waitFor<Code>(
        [](std::function<void(Code)> done) { Feedback::post("{}", QStringLiteral("tok"), done); });
    // There are two layers here: the outer value says that the callback came, the inner one that
    // it carried a code. A refusal gives the first without the second.
    QVERIFY(refused);
    QCOMPARE(*refused, Code());

    // A refused delivery answers neither a code nor the note, though its picture failed too.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json("{}", 500));
    using Pair = QPair<Code, Code>;
    const auto delivered = test::waitFor<Pair>([](std::function<void(Pair)> done) {
        // The pair holds the code and the note. Here the upload gets a 500 and the report a 403,
        // so both come back empty.
        Feedback::deliver(FeedbackIntent::bug, QStringLiteral("x"), {}, QByteArray("jpeg"),
                          [done](const Code &code, const Code &note) {
                              done({code, note});
                          });
    });
    QVERIFY(delivered);
    QCOMPARE(*delivered, Pair(Code(), Code()));

    // Takes the place of the 500 set above, so this upload succeeds.
    world.server.on("POST", QStringLiteral("/screenshot"), FakeReply::json(R"({"id":"s1"})"));
    const auto uploaded = test::waitFor<Code>([](std::function<void(Code)> done) {
        Feedback::uploadScreenshot("png", QStringLiteral("image/png"), done);
    });
    QVERIFY(uploaded);
    // The callback receives the full address and not the bare id, ready to be used as the report's
    // screenshot_url.
    QCOMPARE(*uploaded, Code(world.server.baseUrl() + QStringLiteral("/screenshot/s1")));
}

// These tests open no window, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_FeedbackReports)
#include "tst_FeedbackReports.moc"
