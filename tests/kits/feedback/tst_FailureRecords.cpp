/*
 * Calls the Feedback hooks as an application would and checks what stays behind: the snapshot, the
 * JSON store file and, for the start and debounce cases, the requests that reach a fake hub. A
 * test that records something builds a RecordsWorld first, makes its calls and then compares
 * FailureRecords::snapshot() with literal values. Clock::Override fixes the time wherever a stamp
 * is compared. The records keep their state between calls, so tests that write the store file
 * themselves or change its address call resetForTests() before they record anything.
 */
#include "RecordsTestKit.h"
#include "kits/feedback/CalendarRecords.h"
#include "kits/feedback/NimbrelFeature.h"
#include "platform/Paths.h"

#include <QDir>
#include <QLocalServer>
#include <QTest>

using namespace tessel;
using namespace std::chrono_literals;
using FailureRecords::Entry;
using FailureRecords::Stamp;
using FailureRecords::State;
using test::RecordsWorld;

namespace {
// The expected texts below spell this instant out as "2025-03-04T05:06:07Z", so changing it means
// changing them too. recordsT2 is 90 seconds later, 05:07:37, far enough for a wrongly refreshed
// stamp to show at whole seconds.
const QDateTime recordsT1(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
const QDateTime recordsT2 = recordsT1.addSecs(90);
} // namespace

// What the hooks keep: the text rules, merging into the pending list, journey stamps, the store file
// and when an upload is offered.
class tst_FailureRecords : public QObject
{
    Q_OBJECT
private slots:
    // Has to stay the first slot: Qt Test runs the slots in the order of their declaration, and
    // this one needs the store address as it is before a RecordsWorld has been built.
    void storeLiesInTheDataFolder();
    void codeRule_data();
    void codeRule();
    void failureCode_data();
    void failureCode();
    void names_data();
    void names();
    void counts_data();
    void counts();
    void featureTags();
    void isoIsUtcWholeSeconds();
    void likeFailuresMergeKeepingTheFirstTime();
    void otherKindsMakeAnotherEntry_data();
    void otherKindsMakeAnotherEntry();
    void mergedCountStopsAtTheCap();
    void theFiftyFirstKindDropsTheOldest();
    void firstFailureStampsFirstAction();
    void onlyTheFirstTriedCounts();
    void switchedOffKeepsNothing();
    void fileHoldsCompactState();
    void fileIsReadBack();
    void unusableFileIsReplaced_data();
    void unusableFileIsReplaced();
    void unreadableFileIsNeverWrittenOver_data();
    void unreadableFileIsNeverWrittenOver();
    void withoutAStoreRecordsLiveInMemory();
    void calendarShortcutsReachTheFile_data();
    void calendarShortcutsReachTheFile();
    void firstStartStampsOpenedAndUploads();
    void laterStartWritesNothingButUploads();
    void burstWithinTheDebounceMakesOneUpload();
    void zeroDebounceUploadsAtEachFirstChange();
};

void tst_FailureRecords::storeLiesInTheDataFolder()
{
    // Before any world sets its own: the default, worked out on first use.
    QCOMPARE(FailureRecords::storeURL(),
             std::optional<QUrl>(
                 QUrl::fromLocalFile(Paths::dataDir() + QStringLiteral("/FeedbackHub/records.json"))));
}

// The rule has three outcomes. White space anywhere turns the whole text into "unspecified", other
// characters outside the allowed set are dropped one by one, and a text with nothing left becomes
// "none". The cut to 60 characters comes last.
void tst_FailureRecords::codeRule_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("code");
    QTest::addRow("inner blank") << "disk full"
                                 << "unspecified";
    // White space at the end counts like white space inside: the text is not trimmed first, or
    // this row would give "disk_full".
    QTest::addRow("trailing newline") << "disk_full\n"
                                      << "unspecified";
    QTest::addRow("leading tab") << "\tdisk"
                                 << "unspecified";
    // U+00A0 lies outside ASCII but is white space all the same. If it were merely dropped as a
    // disallowed character, the result would be "diskfull".
    QTest::addRow("no-break space") << QString::fromUtf8("disk\u00a0full") << "unspecified";
    QTest::addRow("empty") << ""
                           << "none";
    // Two letters are among these characters, yet nothing survives, so the outcome is the same as
    // for an empty text.
    QTest::addRow("only disallowed") << QString::fromUtf8("éü!?,;") << "none";
    // Both the accented letter and the exclamation mark go, which leaves d, s, k and "full". The
    // allowed letters are therefore the plain ASCII ones, not whatever Unicode calls a letter.
    QTest::addRow("disallowed dropped") << QString::fromUtf8("dísk!full") << "dskfull";
    QTest::addRow("all five marks kept") << "a_b.c:d/e-f"
                                         << "a_b.c:d/e-f";
    QTest::addRow("80 allowed cut to 60") << QString(80, u'x') << QString(60, u'x');
    // Shows the order of the steps. Dropping the 70 marks first leaves 61 letters, cut to 60.
    // Cutting first would keep 60 exclamation marks, and the result would be "none".
    QTest::addRow("60 after dropping") << QString(70, u'!') + QString(61, u'y') << QString(60, u'y');
}

void tst_FailureRecords::codeRule()
{
    QFETCH(QString, reason);
    QFETCH(QString, code);
    QCOMPARE(FailureRecords::sanitize(reason), code);
}

void tst_FailureRecords::failureCode_data()
{
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<std::optional<Feedback::Error>>("error");
    QTest::addColumn<QString>("code");
    // The message is there to show that it stays out of the code: only domain and number are
    // joined, as "D.4". With the message included, its blanks would make the code "unspecified".
    const Feedback::Error d4{QStringLiteral("D"), 4, QStringLiteral("The disk is full.")};
    QTest::addRow("reason beats error")
        << std::optional<QString>("events_0") << std::optional(d4) << "events_0";
    QTest::addRow("error domain and code") << std::optional<QString>() << std::optional(d4) << "D.4";
    // The full stop that joins the parts and the minus sign are both allowed marks, so the joined
    // text passes the code rule unchanged.
    QTest::addRow("negative error code")
        << std::optional<QString>() << std::optional(Feedback::Error{QStringLiteral("QNetworkReply"), -3, {}})
        << "QNetworkReply.-3";
    // The text built from an error passes the same rule as a reason does: the blank in "My Domain"
    // spoils the whole code, number included.
    QTest::addRow("blank in the domain")
        << std::optional<QString>() << std::optional(Feedback::Error{QStringLiteral("My Domain"), 1, {}})
        << "unspecified";
    QTest::addRow("neither") << std::optional<QString>() << std::optional<Feedback::Error>() << "none";
    // Being present decides, not being filled: an empty reason still wins over the error and is
    // then turned into "none" by the code rule, where a missing reason would have given "D.4".
    QTest::addRow("empty reason beats error") << std::optional<QString>("") << std::optional(d4) << "none";
}

// Goes through Feedback::failed() rather than sanitize(), because the choice between reason and
// error is made on that way. The size check comes before first(), which must not be called on an
// empty list.
void tst_FailureRecords::failureCode()
{
    QFETCH(std::optional<QString>, reason);
    QFETCH(std::optional<Feedback::Error>, error);
    QFETCH(QString, code);
    RecordsWorld world;
    Feedback::failed(QStringLiteral("save"), reason, error);
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending.size(), 1);
    QCOMPARE(state.pending.first().code, code);
}

// A name has to start with a lower case letter, go on with lower case letters, digits or
// underscores and be at most 40 characters long. A name that breaks this is replaced as a whole by
// "other", unlike a code, which only loses the characters that are not allowed.
void tst_FailureRecords::names_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<std::optional<QString>>("account");
    QTest::addColumn<QString>("storedEvent");
    QTest::addColumn<QString>("storedFeature");
    QTest::addColumn<std::optional<QString>>("storedAccount");
    // A typed empty value is needed because Qt Test checks the type of each value streamed into a
    // row against its column. A bare std::nullopt has a type of its own and would not match.
    const std::optional<QString> none;
    QTest::addRow("plain names pass") << "action_failed"
                                      << "save" << none << "action_failed"
                                      << "save" << none;
    QTest::addRow("permission_denied passes") << "permission_denied"
                                              << "permission" << none << "permission_denied"
                                              << "permission" << none;
    // Lower case is required, not produced: "Save" becomes "other" and is not folded to "save".
    QTest::addRow("upper case") << "Action_failed"
                                << "Save" << none << "other"
                                << "other" << none;
    // This row and the next pin the limit from both sides: 41 letters are replaced, 40 pass
    // unchanged. The good feature beside the bad event stays "save", so each field is judged by
    // itself.
    QTest::addRow("41 characters") << QString(41, u'a') << "save" << none << "other"
                                   << "save" << none;
    QTest::addRow("40 characters") << QString(40, u'a') << "save" << none << QString(40, u'a') << "save"
                                   << none;
    QTest::addRow("leading digit") << "1failed"
                                   << "save" << none << "other"
                                   << "save" << none;
    QTest::addRow("leading underscore") << "_failed"
                                        << "save" << none << "other"
                                        << "save" << none;
    QTest::addRow("hyphen") << "action-failed"
                            << "save" << none << "other"
                            << "save" << none;
    // An empty account kind is not the same as none. It is present and breaks the name rule, so
    // "other" is stored, while a missing one stays missing.
    QTest::addRow("empty account") << "action_failed"
                                   << "save" << std::optional<QString>("") << "action_failed"
                                   << "save" << std::optional<QString>("other");
    QTest::addRow("named account") << "action_failed"
                                   << "save" << std::optional<QString>("pro_2") << "action_failed"
                                   << "save" << std::optional<QString>("pro_2");
}

// The reason is a fixed, valid "x", so that a row can differ from another only in the three names
// under test.
void tst_FailureRecords::names()
{
    QFETCH(QString, event);
    QFETCH(QString, feature);
    QFETCH(std::optional<QString>, account);
    QFETCH(QString, storedEvent);
    QFETCH(QString, storedFeature);
    QFETCH(std::optional<QString>, storedAccount);
    RecordsWorld world;
    Feedback::failed(feature, QStringLiteral("x"), std::nullopt, event, account);
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending.size(), 1);
    QCOMPARE(state.pending.first().event, storedEvent);
    QCOMPARE(state.pending.first().feature, storedFeature);
    QCOMPARE(state.pending.first().account_kind, storedAccount);
}

// A count is brought into the range 1 to 10000 and not rejected: 0 and -5 both become 1, 20000
// becomes 10000, and 7 passes as it is. A reported failure thus counts at least once.
void tst_FailureRecords::counts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("stored");
    QTest::addRow("zero") << 0 << 1;
    QTest::addRow("negative") << -5 << 1;
    QTest::addRow("above the cap") << 20000 << 10000;
    QTest::addRow("in range") << 7 << 7;
}

void tst_FailureRecords::counts()
{
    QFETCH(int, count);
    QFETCH(int, stored);
    RecordsWorld world;
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("x"), std::nullopt,
                     QStringLiteral("action_failed"), std::nullopt, count);
    // value(0) gives a default Entry when the list is empty, where first() or at(0) would break a
    // precondition of QList.
    QCOMPARE(FailureRecords::snapshot().pending.value(0).count, stored);
}

// Tags are looked up by their raw text, which can differ from the enumerator's name: "import"
// finds importing, while "importing" finds nothing. The match is exact in case as well, as "Sync"
// and "signedIn" show.
void tst_FailureRecords::featureTags()
{
    QCOMPARE(nimbrelFeature(QStringLiteral("import")), std::optional(NimbrelFeature::importing));
    QCOMPARE(nimbrelFeature(QStringLiteral("importing")), std::nullopt);
    QCOMPARE(nimbrelFeature(QStringLiteral("export")), std::optional(NimbrelFeature::exporting));
    // Adding or removing a tag means changing this number.
    QCOMPARE(allNimbrelFeatures().size(), 17);
    // The round trip also proves that the raw texts are distinct: if two tags shared one, the
    // lookup could return only one of them and the other would fail here.
    for (const NimbrelFeature feature : allNimbrelFeatures())
        QCOMPARE(nimbrelFeature(rawValue(feature)), std::optional(feature));
    QCOMPARE(recordFeature(QStringLiteral("signin")), std::optional(RecordFeature::signin));
    QCOMPARE(recordFeature(QStringLiteral("Sync")), std::nullopt);
    QCOMPARE(journeyStep(QStringLiteral("signed_in")), std::optional(JourneyStep::signed_in));
    QCOMPARE(journeyStep(QStringLiteral("signedIn")), std::nullopt);

    // Any tag with a text raw value reaches the records as its raw value.
    RecordsWorld world;
    Feedback::failed(NimbrelFeature::importing, QStringLiteral("bad_file"), std::nullopt);
    QCOMPARE(FailureRecords::snapshot().pending.value(0).feature, QStringLiteral("import"));
}

// Two properties are checked: milliseconds are cut off, not rounded, and a time with another
// offset is converted before it is written with the Z.
void tst_FailureRecords::isoIsUtcWholeSeconds()
{
    // 7.890 seconds give 07; rounding would give 08.
    QCOMPARE(FailureRecords::iso(recordsT1.addMSecs(890)), QStringLiteral("2025-03-04T05:06:07Z"));
    // 06:06:07 at an offset of 3600 seconds is 05:06:07 UTC, the same instant as recordsT1.
    const QDateTime berlin(QDate(2025, 3, 4), QTime(6, 6, 7), Qt::OffsetFromUTC, 3600);
    QCOMPARE(FailureRecords::iso(berlin), QStringLiteral("2025-03-04T05:06:07Z"));
}

// A second failure of the same kind adds its count to the entry, 1 + 1 = 2, and leaves the stamp
// alone: ts still shows recordsT1, not 05:07:37. The two blocks end one clock override before the
// next begins.
void tst_FailureRecords::likeFailuresMergeKeepingTheFirstTime()
{
    RecordsWorld world;
    {
        Clock::Override clock(recordsT1);
        Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    }
    {
        Clock::Override clock(recordsT2);
        Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    }
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending.size(), 1);
    QCOMPARE(state.pending.first().count, 2);
    QCOMPARE(state.pending.first().ts, QStringLiteral("2025-03-04T05:06:07Z"));
}

// Each row differs from the first failure, save with disk_full, in exactly one field: the code,
// the account kind or the event. One difference is enough to prevent merging.
void tst_FailureRecords::otherKindsMakeAnotherEntry_data()
{
    QTest::addColumn<QString>("secondReason");
    QTest::addColumn<std::optional<QString>>("secondAccount");
    QTest::addColumn<QString>("secondEvent");
    QTest::addRow("another code") << "disk_gone" << std::optional<QString>() << "action_failed";
    // A missing account kind does not match just any kind: none and "pro" are two different
    // values.
    QTest::addRow("an account kind where the first had none")
        << "disk_full" << std::optional<QString>("pro") << "action_failed";
    QTest::addRow("another event") << "disk_full" << std::optional<QString>() << "permission_denied";
}

void tst_FailureRecords::otherKindsMakeAnotherEntry()
{
    QFETCH(QString, secondReason);
    QFETCH(std::optional<QString>, secondAccount);
    QFETCH(QString, secondEvent);
    RecordsWorld world;
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    // The first call leaves event and account at their defaults. The default event is
    // "action_failed", so a row that passes this text explicitly does not differ in the event.
    Feedback::failed(QStringLiteral("save"), secondReason, std::nullopt, secondEvent, secondAccount);
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending.size(), 2);
    QCOMPARE(state.pending.at(0).count, 1);
    QCOMPARE(state.pending.at(1).count, 1);
}

// The cap holds for the sum and not only for a single call: 9999 + 5 would be 10004 and is stored
// as 10000. A further failure is still taken but leaves the count there.
void tst_FailureRecords::mergedCountStopsAtTheCap()
{
    RecordsWorld world;
    // Everything but the count is fixed, so the calls are of one kind and merge into a single
    // entry.
    const auto fail = [](int count) {
        Feedback::failed(QStringLiteral("sync"), QStringLiteral("x"), std::nullopt,
                         QStringLiteral("action_failed"), std::nullopt, count);
    };
    fail(9999);
    fail(5);
    QCOMPARE(FailureRecords::snapshot().pending.value(0).count, 10000);
    fail(1);
    QCOMPARE(FailureRecords::snapshot().pending.value(0).count, 10000);
}

// The 51 codes are all different, so nothing merges and the list passes its limit of 50 by one.
// The entry at the front, code_1, goes, and the rest keep their order of arrival from code_2 to
// code_51.
void tst_FailureRecords::theFiftyFirstKindDropsTheOldest()
{
    RecordsWorld world;
    for (int i = 1; i <= 51; ++i)
        Feedback::failed(QStringLiteral("sync"), QStringLiteral("code_%1").arg(i), std::nullopt);
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.pending.size(), 50);
    QCOMPARE(state.pending.first().code, QStringLiteral("code_2"));
    QCOMPARE(state.pending.last().code, QStringLiteral("code_51"));
}

// A failure is also an attempt, so failed() sets the "first_action" step with its own time and
// feature. The later tried() finds the step taken and changes neither, which the size of 1 and the
// old stamp confirm.
void tst_FailureRecords::firstFailureStampsFirstAction()
{
    RecordsWorld world;
    {
        Clock::Override clock(recordsT1);
        Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    }
    {
        Clock::Override clock(recordsT2);
        Feedback::tried(QStringLiteral("sync"));
    }
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.journey.size(), 1);
    QCOMPARE(state.journey.value(QStringLiteral("first_action")),
             (Stamp{QStringLiteral("2025-03-04T05:06:07Z"), QStringLiteral("save")}));
}

// Each step keeps its first call. "Sync" takes "first_success" although its name is not valid, and
// the valid "save" after it does not replace the "other" stored for it. Neither tried() nor
// succeeded() adds a pending entry.
void tst_FailureRecords::onlyTheFirstTriedCounts()
{
    RecordsWorld world;
    Clock::Override clock(recordsT1);
    Feedback::tried(QStringLiteral("save"));
    Feedback::tried(QStringLiteral("sync"));
    Feedback::succeeded(QStringLiteral("Sync"));
    Feedback::succeeded(QStringLiteral("save"));
    const State state = FailureRecords::snapshot();
    QCOMPARE(state.journey.size(), 2);
    QCOMPARE(state.journey.value(QStringLiteral("first_action")).feature, std::optional<QString>("save"));
    // A step's feature passes the name rule too.
    QCOMPARE(state.journey.value(QStringLiteral("first_success")).feature, std::optional<QString>("other"));
    QVERIFY(state.pending.isEmpty());
}

void tst_FailureRecords::switchedOffKeepsNothing()
{
    RecordsWorld world;
    // With both waits at zero, an upload that was scheduled in spite of the switch would reach the
    // hub within the wait at the end instead of after the test.
    FailureRecords::setDebounce(0ms);
    FailureRecords::setStartDelay(0ms);
    FeedbackConfiguration::recordsEnabled = false;
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    Feedback::tried(QStringLiteral("save"));
    Feedback::succeeded(QStringLiteral("save"));
    Feedback::startRecords();
    // The calendar shortcuts end in the same records, so the switch has to hold for them too.
    CalendarRecords::failed(RecordFeature::sync, QStringLiteral("events_0"));
    QCOMPARE(world.upload(), std::optional<bool>(false));
    QCOMPARE(FailureRecords::snapshot(), State());
    QVERIFY(!QFile::exists(world.storePath()));
    // That nothing arrives cannot be awaited as a condition, so a fixed time passes before the hub
    // is checked.
    QTest::qWait(200);
    QVERIFY(world.hub.requests().isEmpty());
}

void tst_FailureRecords::fileHoldsCompactState()
{
    RecordsWorld world;
    Clock::Override clock(recordsT1);
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("gone"), std::nullopt,
                     QStringLiteral("action_failed"), QStringLiteral("pro"));
    (void)FailureRecords::snapshot();
    // The discarded snapshot() above matters for its place, not its value: the file is read only
    // after the records have answered with both failures taken in.
    const QByteArray bytes = world.storeBytes();
    QVERIFY(!bytes.contains('\n'));
    QVERIFY(!bytes.contains(": "));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject returns its keys sorted. There is no uploadID because no upload has been
    // prepared: the field is left out while it has no value, whereas the empty sentDay is written.
    QCOMPARE(root.keys(), (QStringList{"journey", "journeySent", "pending", "sentDay", "sentToday"}));
    const QJsonArray pending = root.value("pending").toArray();
    QCOMPARE(pending.size(), 2);
    // No "account_kind" appears for the first entry: a missing one is left out of the file and not
    // written as null.
    QCOMPARE(pending.at(0).toObject(), (QJsonObject{{"ts", "2025-03-04T05:06:07Z"},
                                                    {"event", "action_failed"},
                                                    {"feature", "save"},
                                                    {"count", 1},
                                                    {"code", "disk_full"}}));
    QCOMPARE(pending.at(1).toObject().value("account_kind"), QJsonValue("pro"));
    QCOMPARE(
        root.value("journey").toObject(),
        (QJsonObject{{"first_action", QJsonObject{{"ts", "2025-03-04T05:06:07Z"}, {"feature", "save"}}}}));
    QCOMPARE(root.value("sentDay"), QJsonValue(""));
    QCOMPARE(root.value("sentToday"), QJsonValue(0));
}

// Writes and reads back the optional parts both ways: one entry with an account kind and one
// without, a stamp without a feature, and an upload ID. A field lost on the way makes the two
// states differ.
void tst_FailureRecords::fileIsReadBack()
{
    RecordsWorld world;
    State state;
    state.pending = {test::recordsEntry(QStringLiteral("a"), 3), test::recordsEntry(QStringLiteral("b"))};
    state.pending[1].account_kind = QStringLiteral("pro");
    state.journey.insert(QStringLiteral("opened"),
                         Stamp{QStringLiteral("2026-03-01T00:00:00Z"), std::nullopt});
    state.journeySent = {QStringLiteral("opened")};
    state.uploadID = QStringLiteral("0A1B2C3D-0000-0000-0000-000000000000");
    state.sentDay = QStringLiteral("2026-03-08");
    state.sentToday = 4;
    world.useState(state);
    QCOMPARE(FailureRecords::snapshot(), state);
}

// Reading is all or nothing. In the first row the pending entry is complete and only sentToday is
// missing, yet the test expects an empty state and not the one good entry.
void tst_FailureRecords::unusableFileIsReplaced_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("without sentToday")
        << QByteArray(R"({"pending":[{"ts":"t","event":"e","feature":"f","count":2,"code":"c"}],)"
                      R"("journey":{},"journeySent":[],"sentDay":""})");
    QTest::addRow("count as text") << QByteArray(
        R"({"pending":[{"ts":"t","event":"e","feature":"f","count":"2","code":"c"}],)"
        R"("journey":{},"journeySent":[],"sentDay":"","sentToday":0})");
    // The check goes down into the nested objects: a step needs its ts, while a stamp without a
    // feature is accepted elsewhere.
    QTest::addRow("stamp without ts")
        << QByteArray(R"({"pending":[],"journey":{"opened":{"feature":"x"}},"journeySent":[],"sentDay":"",)"
                      R"("sentToday":0})");
    // uploadID may be absent, as in the files written without an upload, but when it is there it
    // has to be text.
    QTest::addRow("uploadID not text") << QByteArray(
        R"({"pending":[],"journey":{},"journeySent":[],"sentDay":"","sentToday":0,"uploadID":7})");
    QTest::addRow("not JSON") << QByteArray("records, but not as we know them");
    // This is valid JSON, but the root has to be an object.
    QTest::addRow("an array") << QByteArray("[]");
}

// resetForTests() makes the records forget what they hold, so the next snapshot() has to read the
// bytes just written. A file that can be read but not understood counts as empty, and the next
// failure replaces it with a valid one.
void tst_FailureRecords::unusableFileIsReplaced()
{
    QFETCH(QByteArray, bytes);
    RecordsWorld world;
    world.writeStore(bytes);
    FailureRecords::resetForTests();
    QCOMPARE(FailureRecords::snapshot(), State());
    Clock::Override clock(recordsT1);
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    const State state = FailureRecords::snapshot();
    // Parsing the file itself shows that the bad bytes are gone from disk, not just ignored in
    // memory.
    QCOMPARE(State::fromJson(world.storeBytes()), std::optional<State>(state));
    QCOMPARE(state.pending.size(), 1);
}

void tst_FailureRecords::unreadableFileIsNeverWrittenOver_data()
{
    QTest::addColumn<bool>("socket");
    // Both are there and cannot be opened for reading, even by root; a rename would replace a socket.
    QTest::addRow("a socket") << true;
    QTest::addRow("a folder") << false;
}

// The counterpart of the unusable file: here the content cannot be read at all, so what lies at
// the path is left as it is and the failure is kept in memory only.
void tst_FailureRecords::unreadableFileIsNeverWrittenOver()
{
    QFETCH(bool, socket);
    RecordsWorld world;
    // Only the parent folder is made here. It has to exist before a socket can be created in it.
    QVERIFY(QDir().mkpath(QFileInfo(world.storePath()).absolutePath()));
    // Declared outside the branch because the socket has to last until the checks below; a
    // QLocalServer removes its socket when it closes.
    QLocalServer listener;
    if (socket) {
        QVERIFY(listener.listen(world.storePath()));
    } else {
        QVERIFY(QDir().mkpath(world.storePath()));
    }
    FailureRecords::resetForTests();

    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    QCOMPARE(FailureRecords::snapshot().pending.size(), 1);
    const QFileInfo store(world.storePath());
    QVERIFY(store.exists());
    // A store written by a rename would be a regular file here, so this check and the next one
    // tell replacement from mere existence.
    QVERIFY(!store.isFile());
    QCOMPARE(store.isDir(), !socket);
    // QDir::System is needed to list a socket. The exact list also shows that no temporary or
    // backup file was left beside the store.
    QCOMPARE(QDir(store.absolutePath()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"records.json"});
}

// Without a store address the failure is still kept and can be read. Not even the folder of the
// earlier address is created, so nothing was written there in passing.
void tst_FailureRecords::withoutAStoreRecordsLiveInMemory()
{
    RecordsWorld world;
    FailureRecords::setStoreURL(std::nullopt);
    FailureRecords::resetForTests();
    Feedback::failed(QStringLiteral("save"), QStringLiteral("disk_full"), std::nullopt);
    QCOMPARE(FailureRecords::snapshot().pending.size(), 1);
    QVERIFY(!QFileInfo::exists(QFileInfo(world.storePath()).absolutePath()));
}

// "call" picks the branch in the test's switch, "mirror" is the line expected in
// CalendarRecords::recorded(), and the other two columns are parts of the store file. They are
// parsed before the comparison, so the order of the keys in these texts does not matter.
void tst_FailureRecords::calendarShortcutsReachTheFile_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("mirror");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<QByteArray>("journey");
    QTest::addRow("failed") << 0 << "failed sync events_0"
                            << QByteArray(R"([{"code":"events_0","count":1,"event":"action_failed",)"
                                          R"("feature":"sync","ts":"2025-03-04T05:06:07Z"}])")
                            << QByteArray(
                                   R"({"first_action":{"feature":"sync","ts":"2025-03-04T05:06:07Z"}})");
    // The two sides differ on purpose: the mirror keeps the reason as given, "bad token", while
    // the file holds it after the code rule, as "unspecified".
    QTest::addRow("failed with a blank in the reason")
        << 1 << "failed signin bad token"
        << QByteArray(R"([{"code":"unspecified","count":1,"event":"action_failed",)"
                      R"("feature":"signin","ts":"2025-03-04T05:06:07Z"}])")
        << QByteArray(R"({"first_action":{"feature":"signin","ts":"2025-03-04T05:06:07Z"}})");
    // A refused permission leaves no line in the mirror. It is stored with the event
    // "permission_denied" under the feature "permission", and it counts as the first action like
    // any other failure.
    QTest::addRow("accessRefused") << 2 << ""
                                   << QByteArray(R"([{"code":"calendar_denied","count":1,)"
                                                 R"("event":"permission_denied","feature":"permission",)"
                                                 R"("ts":"2025-03-04T05:06:07Z"}])")
                                   << QByteArray(R"({"first_action":{"feature":"permission",)"
                                                 R"("ts":"2025-03-04T05:06:07Z"}})");
    QTest::addRow("tried") << 3 << "tried signin" << QByteArray("[]")
                           << QByteArray(
                                  R"({"first_action":{"feature":"signin","ts":"2025-03-04T05:06:07Z"}})");
    // A success sets only "first_success"; a missing "first_action" is not filled in from it.
    QTest::addRow("succeeded") << 4 << "succeeded save" << QByteArray("[]")
                               << QByteArray(
                                      R"({"first_success":{"feature":"save","ts":"2025-03-04T05:06:07Z"}})");
}

void tst_FailureRecords::calendarShortcutsReachTheFile()
{
    QFETCH(int, call);
    QFETCH(QString, mirror);
    QFETCH(QByteArray, pending);
    QFETCH(QByteArray, journey);
    RecordsWorld world;
    // Clears the lines that earlier rows left in the mirror, since the comparison at the end is
    // with the whole list.
    CalendarRecords::clearRecorded();
    Clock::Override clock(recordsT1);
    switch (call) {
    case 0:
        CalendarRecords::failed(RecordFeature::sync, QStringLiteral("events_0"));
        break;
    case 1:
        CalendarRecords::failed(RecordFeature::signin, QStringLiteral("bad token"));
        break;
    case 2:
        CalendarRecords::accessRefused(QStringLiteral("calendar_denied"));
        break;
    case 3:
        CalendarRecords::tried(RecordFeature::signin);
        break;
    // Serves row 4, "succeeded".
    default:
        CalendarRecords::succeeded(RecordFeature::save);
    }
    (void)FailureRecords::snapshot();
    const QJsonObject root = QJsonDocument::fromJson(world.storeBytes()).object();
    QCOMPARE(root.value("pending").toArray(), QJsonDocument::fromJson(pending).array());
    QCOMPARE(root.value("journey").toObject(), QJsonDocument::fromJson(journey).object());
    // An empty text in the column stands for an empty list, not for a list holding one empty line.
    QCOMPARE(CalendarRecords::recorded(), mirror.isEmpty() ? QStringList() : QStringList{mirror});
}

// The start stamps "opened" and the upload follows after the start delay. No failure is pending,
// so unsent steps alone are enough for a request. The "signed_in" step is not set by the start but
// by the upload, once it has a token.
void tst_FailureRecords::firstStartStampsOpenedAndUploads()
{
    RecordsWorld world;
    FailureRecords::setStartDelay(50ms);
    Clock::Override clock(recordsT1);
    Feedback::startRecords();
    QVERIFY(world.hub.waitForRequests(1));
    const QJsonArray steps = world.uploadBody(0).value("journey").toArray();
    QCOMPARE(steps.size(), 2);
    QCOMPARE(steps.at(0).toObject(), (QJsonObject{{"step", "opened"}, {"ts", "2025-03-04T05:06:07Z"}}));
    QCOMPARE(steps.at(1).toObject().value("step"), QJsonValue("signed_in"));
    // The request reaches the hub before its answer is back, and the steps count as sent only
    // after the answer, hence the repeated try.
    QTRY_COMPARE(FailureRecords::snapshot().journeySent, (QStringList{"opened", "signed_in"}));
}

// With "opened" already stamped, a start has nothing to record, so state and file stay the same to
// the byte. The upload is still scheduled, because a failure is waiting.
void tst_FailureRecords::laterStartWritesNothingButUploads()
{
    RecordsWorld world;
    State state;
    state.pending = {test::recordsEntry(QStringLiteral("disk_full"))};
    state.journey.insert(QStringLiteral("opened"),
                         Stamp{QStringLiteral("2025-03-01T00:00:00Z"), std::nullopt});
    world.useState(state);
    const QByteArray before = world.storeBytes();
    // Long enough for the two comparisons below to run first: the upload itself changes state and
    // file, for example by stamping "signed_in".
    FailureRecords::setStartDelay(300ms);
    Clock::Override clock(recordsT1);
    Feedback::startRecords();
    QCOMPARE(FailureRecords::snapshot(), state);
    QCOMPARE(world.storeBytes(), before);
    QVERIFY(world.hub.waitForRequests(1));
    QCOMPARE(world.uploadBody(0).value("events").toArray().size(), 1);
}

// Ten different codes make ten entries, recorded well within 400 ms, and a single request carries
// them all.
void tst_FailureRecords::burstWithinTheDebounceMakesOneUpload()
{
    RecordsWorld world;
    FailureRecords::setDebounce(400ms);
    for (int i = 0; i < 10; ++i)
        Feedback::failed(QStringLiteral("sync"), QStringLiteral("code_%1").arg(i), std::nullopt);
    QVERIFY(world.hub.waitForRequests(1));
    QCOMPARE(world.uploadBody(0).value("events").toArray().size(), 10);
    // Everything was taken: nothing is left to offer, so no second upload comes.
    QTest::qWait(800);
    // Twice the debounce has passed by now, so a second upload scheduled by the burst would have
    // arrived.
    QCOMPARE(world.uploads().size(), 1);
    QVERIFY(FailureRecords::snapshot().pending.isEmpty());
}

void tst_FailureRecords::zeroDebounceUploadsAtEachFirstChange()
{
    RecordsWorld world;
    FailureRecords::setDebounce(0ms);
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("first"), std::nullopt);
    QVERIFY(world.hub.waitForRequests(1));
    // The first batch has to be settled before the next failure, or "second" would be recorded
    // while "first" is still pending and at(0) below could be the wrong event.
    QTRY_VERIFY(FailureRecords::snapshot().pending.isEmpty());
    Feedback::failed(QStringLiteral("sync"), QStringLiteral("second"), std::nullopt);
    QVERIFY(world.hub.waitForRequests(2));
    QCOMPARE(world.uploadBody(1).value("events").toArray().at(0).toObject().value("code"),
             QJsonValue("second"));
}

// Creates a QCoreApplication, so no display is needed, while timers and network still have an
// event loop. The .moc file has to be included because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(tst_FailureRecords)
#include "tst_FailureRecords.moc"
