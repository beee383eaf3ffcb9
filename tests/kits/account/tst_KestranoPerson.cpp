/*
 * Checks how two sign-ins are judged to be the same person, a different one or unknown, from
 * person ids in tokens, addresses and the service's word. The tests go from the bottom up: first
 * the module's own self-test and decoys that it must catch, then the token size, shape and id
 * rules, then the comparison. After that come the cases where the service is asked for its address
 * list, the request for that list, the rule that merges two verdicts, and the hold-off period.
 * Cases that answer through a callback wait for the result; the rest call the functions directly.
 */
#include "AccountTestKit.h"
#include "kits/account/KestranoPerson.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QTest>

using namespace tessel;
using test::FakeReply;
using Verdict = KestranoPerson::Verdict;

namespace {
// Twelve characters, above the minimum of eight that personIds() checks, so tokens carrying it
// yield an id.
const QString idA = QStringLiteral("cid-AAAAAAAA");

// A two-piece token of exactly `bytes` bytes naming person A.
QString tokenOfSize(int bytes)
{
    const QString claims =
        test::accountToken({{"cid", idA}, {"pad", QString(bytes * 3 / 4 - 100, QLatin1Char('x'))}}, {});
    const QString payload = claims.left(claims.size() - 1); // drop "."
    return payload + QLatin1Char('.') + QString(bytes - payload.size() - 1, QLatin1Char('s'));
}
} // namespace

// The same-person check.
class tst_KestranoPerson : public QObject
{
    Q_OBJECT
private slots:
    // The self-test returns one sentence per failed check, so an empty list is a pass.
    void selftestPasses() { QCOMPARE(KestranoPerson::selftest(), QStringList()); }

    // Each decoy starts from the real functions and replaces a single one with a plausible
    // mistake. The self-test has to name that mistake, which proves that its checks can fail at
    // all.
    void selftestCatchesDecoys()
    {
        // A comparison that trusts a matching address over two different person ids.
        KestranoPerson::SelftestSubject addressFirst = KestranoPerson::realSubject();
        // Returns early on equal addresses and leaves every other case to the real comparison, so
        // the wrong order of the rules is its one difference.
        addressFirst.compare = [](std::optional<QString> previousCid, std::optional<QString> previousEmail,
                                  const QString &token, std::optional<QString> handedEmail,
                                  std::optional<QStringList> list) {
            if (previousEmail && handedEmail &&
                previousEmail->trimmed().toLower() == handedEmail->trimmed().toLower())
                return Verdict::same;
            return KestranoPerson::compare(previousCid, previousEmail, token, handedEmail, list);
        };
        QVERIFY(KestranoPerson::selftest(addressFirst)
                    .contains(QStringLiteral(
                        "two person ids were treated as one account because the address matched "
                        "(got same, want different)")));
        // A reader without the size limit.
        KestranoPerson::SelftestSubject unbounded = KestranoPerson::realSubject();
        // Taking the second piece from the end reads both shapes: index 0 of two pieces, index 1
        // of three. With a single piece the index is -1, for which value() returns an empty
        // string, and no id is found.
        unbounded.cid = [](const QString &token) -> std::optional<QString> {
            const QStringList pieces = token.split(QLatin1Char('.'));
            const QByteArray json = QByteArray::fromBase64(pieces.value(pieces.size() - 2).toLatin1(),
                                                           QByteArray::Base64UrlEncoding);
            const QString id = QJsonDocument::fromJson(json).object().value(QStringLiteral("cid")).toString();
            return id.size() >= 8 ? std::optional(id) : std::nullopt;
        };
        // The whole list is compared here, so the decoy must trip the size check and nothing else.
        // The other two decoys are checked with contains(), which allows further complaints.
        QCOMPARE(KestranoPerson::selftest(unbounded),
                 QStringList{QStringLiteral("an oversized token was decoded")});
        // A hub reading that takes the number 1 for true.
        KestranoPerson::SelftestSubject loose = KestranoPerson::realSubject();
        loose.hubVerdict = [](int status, const std::optional<QJsonObject> &body) -> std::optional<Verdict> {
            // Going through QVariant turns any non-zero number into true, whereas QJsonValue's own
            // toBool() gives false for a value that is not a boolean.
            if (status == 200 && body && body->value(QStringLiteral("same_person")).toVariant().toBool())
                return Verdict::same;
            return KestranoPerson::hubVerdict(status, body);
        };
        QVERIFY(KestranoPerson::selftest(loose).contains(
            QStringLiteral("the number 1 was read as the hub saying 'same person'")));
    }

    void tokenSizeLimit()
    {
        const QString at = tokenOfSize(8192);
        // Checks the helper itself, since a token one byte off would make the limit test
        // meaningless.
        QCOMPARE(at.toUtf8().size(), 8192);
        QCOMPARE(KestranoPerson::cid(at), idA);
        // 8193 * 3 / 4 is also 6144 in integer arithmetic, so the padding matches that of the
        // accepted token and the extra byte lands in the signature. The size is therefore the
        // reason for the refusal, and 8192 itself is still allowed.
        const QString over = tokenOfSize(8193);
        QCOMPARE(over.toUtf8().size(), 8193);
        QVERIFY(!KestranoPerson::claims(over));
    }

    void tokenPieces_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("readable");
        // Keeps the part before the first dot, so the rows can build their own shapes around one
        // good payload.
        const QString payload = test::accountToken({{"cid", idA}}).section(QLatin1Char('.'), 0, 0);
        QTest::addRow("one piece") << payload << false;
        QTest::addRow("two pieces: the first is the payload") << payload + QStringLiteral(".sig") << true;
        QTest::addRow("three pieces: the middle")
            << QStringLiteral("hdr.") + payload + QStringLiteral(".sig") << true;
        // The good payload sits in second place, as in a three-piece token, yet the number of
        // pieces rules the token out.
        QTest::addRow("four pieces") << QStringLiteral("a.") + payload + QStringLiteral(".b.c") << false;
        QTest::addRow("not Base64") << QStringLiteral("hdr.!!!!.sig") << false;
    }
    void tokenPieces()
    {
        QFETCH(QString, token);
        QFETCH(bool, readable);
        QCOMPARE(KestranoPerson::cid(token).has_value(), readable);
    }

    void personIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        // Covers the shortest accepted length and the characters besides letters and digits, "_"
        // and "-".
        QTest::addRow("8 allowed characters") << QStringLiteral("aB3_-xyz") << true;
        QTest::addRow("7 characters") << QStringLiteral("aB3_-xy") << false;
        QTest::addRow("129 characters") << QString(129, QLatin1Char('a')) << false;
        // Nine characters, so the length is fine and the dot is to blame. It is inside the encoded
        // claim and does not add a piece to the token.
        QTest::addRow("a dot") << QStringLiteral("abcd.efgh") << false;
        QTest::addRow("a space") << QStringLiteral("abcd efgh") << false;
    }
    void personIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(KestranoPerson::cid(test::accountToken({{"cid", id}})).has_value(), accepted);
    }

    // The addresses match in both calls, which makes them tempting evidence. With two differing
    // ids the answer is still "different"; with a token that yields no id it is "unknown" instead
    // of falling back to the address.
    void compareNeverConsultsAddressesWithAPersonId()
    {
        const QString tokenB = test::accountToken({{"cid", "cid-BBBBBBBB"}});
        QCOMPARE(KestranoPerson::compare(idA, QStringLiteral("a@x.org"), tokenB, QStringLiteral("a@x.org"),
                                         QStringList{QStringLiteral("a@x.org")}),
                 Verdict::different);
        QCOMPARE(KestranoPerson::compare(idA, QStringLiteral("a@x.org"), QStringLiteral("opaque"),
                                         QStringLiteral("a@x.org"), std::nullopt),
                 Verdict::unknown);
    }

    void samePersonAsksTheServiceOnlyWhenOpen_data()
    {
        QTest::addColumn<QString>("previousCid");
        QTest::addColumn<QString>("previousEmail");
        QTest::addColumn<QString>("handedEmail");
        QTest::addColumn<std::optional<Verdict>>("hub");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<Verdict>("expected");
        // How often the address list may be fetched: 0 where the ids or the hub's verdict already
        // decide, 1 where the question stays open.
        QTest::addColumn<int>("asked");
        // The remembered id equals the one in the token, so the local answer is "same", but the
        // hub's "different" outweighs it.
        QTest::addRow("hub says different, local same")
            << idA << QString() << QString() << std::optional(Verdict::different) << QStringList()
            << Verdict::different << 0;
        QTest::addRow("remembered id decides alone")
            << idA << QString() << QString() << std::optional<Verdict>() << QStringList() << Verdict::same
            << 0;
        QTest::addRow("hub says same for an open address")
            << QString() << QStringLiteral("b@x.org") << QStringLiteral("a@x.org")
            << std::optional(Verdict::same) << QStringList() << Verdict::same << 0;
        QTest::addRow("open address: the list says same")
            << QString() << QStringLiteral("b@x.org") << QStringLiteral("a@x.org") << std::optional<Verdict>()
            << QStringList{QStringLiteral("a@x.org"), QStringLiteral("B@X.org")} << Verdict::same << 1;
        // A hub verdict of "unknown" settles nothing and the list is still fetched; the remembered
        // address is not on it, which makes the person different.
        QTest::addRow("open address: the list says different")
            << QString() << QStringLiteral("c@x.org") << QStringLiteral("a@x.org")
            << std::optional(Verdict::unknown) << QStringList{QStringLiteral("a@x.org")} << Verdict::different
            << 1;
    }
    void samePersonAsksTheServiceOnlyWhenOpen()
    {
        QFETCH(QString, previousCid);
        QFETCH(QString, previousEmail);
        QFETCH(QString, handedEmail);
        QFETCH(std::optional<Verdict>, hub);
        QFETCH(QStringList, list);
        QFETCH(Verdict, expected);
        QFETCH(int, asked);
        int calls = 0;
        std::optional<Verdict> got;
        // The table stores plain strings, and an empty one stands for a value that was not given.
        auto opt = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
        KestranoPerson::samePerson(
            opt(previousCid), opt(previousEmail), test::accountToken({{"cid", idA}}), opt(handedEmail),
            QStringLiteral("https://hub.example.com"), hub, [&](Verdict v) { got = v; },
            [&](const QString &base, const QString &token,
                std::function<void(std::optional<QStringList>)> done) {
                ++calls;
                // On a mismatch this macro returns from the lambda alone. The list is then not
                // delivered and no verdict arrives, so the wait below fails as well.
                QCOMPARE(base, QStringLiteral("https://hub.example.com"));
                QVERIFY(!token.isEmpty());
                done(list);
            });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, expected);
        QCOMPARE(calls, asked);
    }

    void doorwaysFromTheService()
    {
        test::FakeServer server;
        // The second address has an empty verification date and is expected to be left out of the
        // result.
        server.on("GET", QStringLiteral("/api/account"),
                  FakeReply::json(R"({"emails":[{"email":"a@x.org","verified_at":"2026-01-01"},
                                                {"email":"p@x.org","verified_at":""}]})"));
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a list. A single optional could not tell "no answer yet" from "answered without a list".
        std::optional<std::optional<QStringList>> got;
        // The extra slash at the end of the base must not spoil the path: the request is still
        // looked up under "/api/account".
        KestranoPerson::doorways(server.baseUrl() + QStringLiteral("/"), QStringLiteral("tok"),
                                 [&](std::optional<QStringList> list) { got = list; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QCOMPARE(*got, QStringList{QStringLiteral("a@x.org")});
        const auto sent = server.requestsTo(QStringLiteral("/api/account")).last();
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("slices")), QStringLiteral("emails"));
        QCOMPARE(sent.headers.value("authorization"), QByteArray("Bearer tok"));
        // Refused or tokenless: no list.
        server.on("GET", QStringLiteral("/api/account"), FakeReply::json("{}", 401));
        // Without the reset the next wait would end at once on the previous answer.
        got.reset();
        KestranoPerson::doorways(server.baseUrl(), QStringLiteral("tok"),
                                 [&](std::optional<QStringList> l) { got = l; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QVERIFY(!got->has_value());
        // The count is taken before the call without a token, to show that such a call answers
        // without contacting the server.
        const int before = server.requests().size();
        got.reset();
        KestranoPerson::doorways(server.baseUrl(), QString(), [&](std::optional<QStringList> l) { got = l; });
        QVERIFY(test::waitUntil([&] { return got.has_value(); }));
        QVERIFY(!got->has_value());
        QCOMPARE(server.requests().size(), before);
    }

    // "Different" on either side wins. When the second verdict is "unknown", the flag decides:
    // true makes the result "unknown", false keeps the first verdict, even if that is absent.
    void settleRule()
    {
        QCOMPARE(KestranoPerson::settle(Verdict::different, Verdict::same, true), Verdict::different);
        QCOMPARE(KestranoPerson::settle(Verdict::same, Verdict::different, false), Verdict::different);
        QCOMPARE(KestranoPerson::settle(Verdict::same, Verdict::unknown, true), Verdict::unknown);
        QCOMPARE(KestranoPerson::settle(Verdict::same, Verdict::unknown, false), Verdict::same);
        QVERIFY(!KestranoPerson::settle(std::nullopt, Verdict::unknown, false));
    }

    void holdOffEdges()
    {
        Defaults &defaults = Defaults::standard();
        // A fixed moment instead of the current time keeps the edge checks exact to the second.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        KestranoPerson::holdOff(QStringLiteral("p"), at, defaults);
        QCOMPARE(defaults.doubleValue(QStringLiteral("kestrano.person.holdoff.p")), 1800000000.0);
        // The hold lasts 21600 seconds, six hours, with the end excluded: one second earlier is
        // still held, the full period is not.
        QVERIFY(KestranoPerson::isHeldOff(QStringLiteral("p"), at.addSecs(21599), defaults));
        QVERIFY(!KestranoPerson::isHeldOff(QStringLiteral("p"), at.addSecs(21600), defaults));
        // Noted in the future (the clock was set back): not held.
        QVERIFY(!KestranoPerson::isHeldOff(QStringLiteral("p"), at.addSecs(-10), defaults));
    }

private:
    // As a member it exists before the first test function runs and stays until the last one is
    // done.
    test::TempHome m_home;
};

QTEST_MAIN(tst_KestranoPerson)
#include "tst_KestranoPerson.moc"
