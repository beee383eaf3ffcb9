/*
 * Checks the rewards copy from its source to the screen. The copy is JSON bytes kept in Defaults
 * under a key that ends in the app key: Feedback::refreshRewards() asks the fake server for new
 * bytes, Feedback::rewards() decodes what is stored or gives the built-in copy, and
 * FeedbackRewardLine displays the settings line. Each test makes its FeedbackWorld before it
 * touches Defaults or calls the kit, then seeds a stored value or a server answer. The refresh
 * runs asynchronously, so the tests let the event loop turn before they look at the result.
 */
#include "FeedbackTestKit.h"
#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackRewardLine.h"
#include "kits/feedback/FeedbackRewardsStore.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace tessel;
using tessel::test::FakeReply;
using tessel::test::FeedbackWorld;
using Rewards = tessel::Feedback::Rewards;

namespace {
// The last part is the app key, the same text that refresh() expects in the request's query. With
// the app key cleared, the kit reads from the prefix up to and including the last dot.
const QString rewardsKey = QStringLiteral("kestrano.fb.rewards.tesselcalendar");

// Builds a reply that decodes, with amounts 20 and 100 so that it cannot be mistaken for the
// built-in 10 and 50. The extra text is spliced in between two members, so it must be empty or end
// with a comma. The settings line goes in unescaped, so it must hold no double quote or backslash.
QByteArray copyJson(const QString &settingsLine, const QByteArray &extra = {})
{
    return R"({"base_usd":20,"max_usd":100,"source":"spring",)" + extra + R"("copy":{"settings_line":")" +
           settingsLine.toUtf8() +
           R"(","sheet_line":"Sheet.","confirm_bug":"Bug lands at","confirm_idea":"Idea lands at"}})";
}

// Waits until the service saw the request and its answer had time to come back.
void settle(test::FakeServer &server, int requests)
{
    QVERIFY(server.waitForRequests(requests));
    // The server having the request does not mean that the client has handled the answer. qWait
    // keeps this thread's event loop running, which delivers the reply.
    QTest::qWait(300);
}

// Gives a fixed folder under the system's temporary directory. mkpath also succeeds when the
// folder exists, and a later run overwrites pictures of the same name.
QString shotsFolder()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tessel-feedback-shots");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

// The rewards copy: built in, fetched, kept per app key; and the line that shows it.
class tst_FeedbackRewards : public QObject
{
    Q_OBJECT
private slots:
    void nothingStoredGivesTheBuiltInCopy();
    // Qt Test runs a slot ending in _data before the test of the same name, then runs that test
    // once for each row.
    void refresh_data();
    void refresh();
    void emptyAppKeySendsNothing();
    void aReplyThatNeverComesChangesAndBlocksNothing();
    void storedCopyThatNoLongerDecodesFallsBack();
    void rewardLineShowsTheCopyAsPlainText_data();
    void rewardLineShowsTheCopyAsPlainText();
};

void tst_FeedbackRewards::nothingStoredGivesTheBuiltInCopy()
{
    FeedbackWorld world;
    const Rewards rewards = Feedback::rewards();
    // Comparing with builtin() proves the fallback. The literals below pin the amounts and wording
    // themselves, which that comparison alone would let change unnoticed.
    QCOMPARE(rewards, Rewards::builtin());
    QCOMPARE(rewards.source, QStringLiteral("builtin"));
    QCOMPARE(rewards.base_usd, 10);
    QCOMPARE(rewards.max_usd, 50);
    QCOMPARE(rewards.copy.settings_line,
             QStringLiteral(
                 "Confirmed bugs and ideas we build earn $10 in Kestrano Cash, good toward any Kestrano "
                 "purchase."));
    QCOMPARE(rewards.copy.confirm_idea,
             QStringLiteral("We read every idea. If we build it, $10 or more in Kestrano Cash lands at"));
}

void tst_FeedbackRewards::refresh_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("stored");
    // The campaign member is one the kit does not need. It must survive in the stored bytes, which
    // shows that the reply is kept as received and not written anew from the decoded fields.
    const QByteArray withUnknown = copyJson(QStringLiteral("Fetched line."), R"("campaign":{"n":1},)");
    QTest::addRow("a full copy with unknown keys is stored byte for byte")
        << FakeReply::json(withUnknown) << true;
    QTest::addRow("a 200 without copy changes nothing")
        << FakeReply::json(R"({"base_usd":20,"max_usd":100,"source":"spring"})") << false;
    // The comma is removed along with the member, so the JSON stays well formed and the missing
    // source is the sole reason to refuse it.
    QTest::addRow("a 200 without source changes nothing")
        << FakeReply::json(QByteArray(withUnknown).replace(R"("source":"spring",)", "")) << false;
    QTest::addRow("a 200 with a text amount changes nothing")
        << FakeReply::json(QByteArray(withUnknown).replace(R"("base_usd":20)", R"("base_usd":"20")"))
        << false;
    // The 304 and 500 rows carry the same body that the first row stores, so the status alone must
    // keep it out.
    QTest::addRow("a 304 changes nothing") << FakeReply::json(withUnknown, 304) << false;
    QTest::addRow("a 500 changes nothing") << FakeReply::json(withUnknown, 500) << false;
}

void tst_FeedbackRewards::refresh()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, stored);
    FeedbackWorld world;
    // Seeding an older copy lets the test tell "left alone" from "cleared": if a refused reply
    // wiped the key, rewards() would give the built-in line, not this one.
    const QByteArray previous = copyJson(QStringLiteral("Previous line."));
    Defaults::standard().setValue(rewardsKey, previous);
    world.server.on("GET", QStringLiteral("/rewards"), reply);

    Feedback::refreshRewards();
    settle(world.server, 1);
    const auto request = world.server.requestsTo(QStringLiteral("/rewards")).first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.query.toString(), QStringLiteral("app=tesselcalendar"));
    QCOMPARE(Defaults::standard().dataValue(rewardsKey), stored ? reply.body : previous);
    QCOMPARE(Feedback::rewards().copy.settings_line,
             stored ? QStringLiteral("Fetched line.") : QStringLiteral("Previous line."));
}

void tst_FeedbackRewards::emptyAppKeySendsNothing()
{
    FeedbackWorld world;
    world.server.on("GET", QStringLiteral("/rewards"), FakeReply::json(copyJson(QStringLiteral("Fetched."))));
    Feedback::configure([](FeedbackConfiguration &configuration) { configuration.appKey.clear(); });
    Feedback::refreshRewards();
    // There is no request to wait for here, so a fixed pause gives a wrongly sent one time to
    // arrive.
    QTest::qWait(300);
    QVERIFY(world.server.requests().isEmpty());
    // Without a key the copy is read from the bare prefix.
    Defaults::standard().setValue(QStringLiteral("kestrano.fb.rewards."),
                                  copyJson(QStringLiteral("Keyless.")));
    QCOMPARE(Feedback::rewards().copy.settings_line, QStringLiteral("Keyless."));
}

void tst_FeedbackRewards::aReplyThatNeverComesChangesAndBlocksNothing()
{
    FeedbackWorld world;
    world.server.on("GET", QStringLiteral("/rewards"), FakeReply::noAnswer());
    // The server takes this request but does not answer, so settle() returns after its fixed pause
    // with the reply still outstanding. Nothing may have been written by then, and rewards() must
    // still answer at once.
    Feedback::refreshRewards();
    // The call has returned and this thread's event loop runs on while the request hangs.
    settle(world.server, 1);
    QVERIFY(!Defaults::standard().contains(rewardsKey));
    QCOMPARE(Feedback::rewards(), Rewards::builtin());
}

void tst_FeedbackRewards::storedCopyThatNoLongerDecodesFallsBack()
{
    FeedbackWorld world;
    // This is valid JSON with the built-in amounts, but its copy has no texts. The source "x"
    // would show up in the comparison if the kit merged stored fields with built-in ones, so the
    // fallback has to replace the whole value.
    Defaults::standard().setValue(rewardsKey,
                                  QByteArray(R"({"base_usd":10,"max_usd":50,"source":"x","copy":{}})"));
    QCOMPARE(Feedback::rewards(), Rewards::builtin());
    // Here the type of the stored value is wrong as well: a QString where the copy is kept as a
    // QByteArray.
    Defaults::standard().setValue(rewardsKey, QStringLiteral("not data but text"));
    QCOMPARE(Feedback::rewards(), Rewards::builtin());
}

void tst_FeedbackRewards::rewardLineShowsTheCopyAsPlainText_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("fetched"); // built-in copy when empty
    // The tags would vanish and turn into bold type if the label read the text as rich text. The
    // length also forces several wrapped rows.
    const QString longLine = QStringLiteral(
        "<b>Every</b> confirmed bug and every idea we ship earns Kestrano Cash: $10 for the usual report, up "
        "to "
        "$50 for a fully specced idea or a detailed walkthrough, credited to the account you send from.");
    QTest::addRow("light, built-in") << false << QString();
    QTest::addRow("dark, built-in") << true << QString();
    QTest::addRow("light, long fetched line") << false << longLine;
    QTest::addRow("dark, long fetched line") << true << longLine;
}

void tst_FeedbackRewards::rewardLineShowsTheCopyAsPlainText()
{
    QFETCH(bool, dark);
    QFETCH(QString, fetched);
    FeedbackWorld world;
    // Declared before the page, so it is in place when the line picks its ink and, as locals are
    // destroyed in reverse order, it outlives the widgets.
    const Appearance::Scope appearance(dark);
    if (!fetched.isEmpty()) Defaults::standard().setValue(rewardsKey, copyJson(fetched));
    const QString expected = fetched.isEmpty() ? Rewards::builtin().copy.settings_line : fetched;

    QWidget page;
    QPalette colours = page.palette();
    colours.setColor(QPalette::Window, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xf5, 0xf5, 0xf5));
    page.setPalette(colours);
    page.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&page);
    // The page owns the line and the layout as its children. It lives on the stack and deletes
    // both at the end of the test.
    auto *line = new FeedbackRewardLine(&page);
    layout->addWidget(line);
    page.resize(360, 120);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page, tessel::test::mustComeMs));

    QCOMPARE(line->text(), expected);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    QVERIFY(line->wordWrap());
    QVERIFY(line->font().pointSizeF() < QApplication::font().pointSizeF());
    const QColor ink = line->palette().color(QPalette::WindowText);
    // QCOMPARE needs the same type on both sides and alphaF() returns a float in Qt 6, hence the
    // cast.
    QCOMPARE(ink.alphaF(), float(FeedbackRewardLine::defaultInkOpacity));
    // Lightness runs from 0 to 255, so 128 splits it in half: dark mode needs ink from the light
    // half, light mode from the dark half.
    QCOMPARE(ink.lightness() >= 128, dark);
    // A long line wraps inside the width instead of widening the page.
    QVERIFY(line->width() <= page.width());
    // Even the built-in line must need more than one row of text at a width of 340.
    QVERIFY(line->heightForWidth(340) > line->fontMetrics().height());

    const QString name = QStringLiteral("reward-line-%1-%2.png")
                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                  fetched.isEmpty() ? QStringLiteral("builtin") : QStringLiteral("fetched"));
    QVERIFY(page.grab().save(shotsFolder() + QLatin1Char('/') + name));

    // A set ink replaces the default.
    line->setInk(QColor(Qt::red));
    // Qt::red is fully opaque, so this also shows that the default opacity is not applied to an
    // ink set by hand.
    QCOMPARE(line->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(tst_FeedbackRewards)
#include "tst_FeedbackRewards.moc"
