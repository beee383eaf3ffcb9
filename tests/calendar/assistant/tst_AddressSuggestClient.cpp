// The calendar window's shared AI gateway client: its install id and its behaviour in a build without
// a product key (every gateway question falls back and nothing is sent).

#include "calendar/assistant/AddressSuggest.h"
#include "kits/ai/NimbrelAI.h"
#include "platform/Defaults.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;

class tst_AddressSuggestClient : public QObject
{
    Q_OBJECT
private slots:
    void installIDIsMadeOnceAndKept();
    void withoutAKeyNothingIsSent();
};

void tst_AddressSuggestClient::installIDIsMadeOnceAndKept()
{
    TempHome home;
    const QString first = AddressSuggest::installID();
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^ti-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    // Three characters of "ti-" plus 36 for the identifier, which is 32 hex digits and four
    // hyphens.
    QCOMPARE(first.size(), 39);
    QCOMPARE(AddressSuggest::installID(), first);
    QCOMPARE(Defaults::standard().stringValue(QStringLiteral("tiveris.address.install")), first);
    // A lost key makes a new one.
    Defaults::standard().remove(QStringLiteral("tiveris.address.install"));
    // Also shows that the id is read from the defaults on each call: a copy kept in memory would
    // still return the old one.
    QVERIFY(AddressSuggest::installID() != first);
}

void tst_AddressSuggestClient::withoutAKeyNothingIsSent()
{
    // With a key in the build the client could really send, and the checks below would not apply.
    if (!AddressSuggest::productKey().isEmpty()) QSKIP("this build carries a product key");
    TempHome home;
    FakeServer server;
    QVERIFY(server.listening());
    // The server would give a good answer if asked, so a fallback result can't be explained by a
    // server error.
    server.on("POST", QStringLiteral("/v1/call"),
              FakeReply::json(R"({"ok":true,"model":"m","json":{"kind":"block","confidence":0.9}})"));
    // Set before this test first calls client(), since that returns one shared object whose
    // gateway is compared with this server next.
    qputenv("TESSEL_AI_URL", server.baseUrl().toUtf8());
    const NimbrelAI &client = AddressSuggest::client();
    QCOMPARE(client.config().gatewayURL, QUrl(server.baseUrl()));
    QCOMPARE(client.config().endUser, AddressSuggest::installID());
    QCOMPARE(&AddressSuggest::client(), &client);

    NimbrelAIRequest request;
    request.task = QStringLiteral("classify");
    request.user = QStringLiteral("{}");
    request.consumer = QStringLiteral("test");
    // Empty until the callback has run, which is what the wait below tests.
    std::optional<NimbrelAIResult<QString>> result;
    client.call(
        request, [] { return QStringLiteral("fallback"); }, nullptr,
        [&result](NimbrelAIResult<QString> r) { result = r; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->value, QStringLiteral("fallback"));
    // The path is checked as well as the value, so the result is known to be marked as a fallback
    // and not just to hold the same text.
    QCOMPARE(result->path.kind(), NimbrelAIPath::Kind::fallback);
    QCOMPARE(server.requests().size(), 0);
    qunsetenv("TESSEL_AI_URL");
}

QTEST_MAIN(tst_AddressSuggestClient)
#include "tst_AddressSuggestClient.moc"
