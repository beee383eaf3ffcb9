// The address rules: the pick among place-search results and its confidence, the worldwide test, the
// AI pick's payload, answer and confidence, the address written in an event's own text, the display
// form, the write guard, and the AI pick's requests against a fake gateway on 127.0.0.1.

#include "calendar/assistant/AddressSuggest.h"
#include "kits/ai/NimbrelAI.h"
#include "platform/GeoDistance.h"
#include "support/FakeServer.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <memory>

using namespace tessel;
using namespace tessel::calendar;
using namespace tessel::test;
using AddressSuggest::Candidate;

namespace {
// Degrees of latitude for a distance along a meridian.
double rulesNorthOf(double metres)
{
    // Distance over radius gives the angle in radians, then degrees. 1000 m comes to about 0.009
    // degrees. Using the GeoDistance radius lets the tests place a point within centimetres of a
    // limit.
    return metres / GeoDistance::earthRadiusMetres * 180.0 / M_PI;
}

// Sits at 0, 0, for tests in which distance plays no part.
Candidate rulesCandidate(const QString &name, const QString &address = QStringLiteral("12 Main St"))
{
    return Candidate{name, address, 0, 0};
}

// The pick goes into the JSON without escaping, so it must not contain quotes or backslashes. The
// confidence is written as a number, not as a string.
QByteArray rulesGatewayAnswer(const QByteArray &pick, double confidence)
{
    return R"({"ok":true,"model":"m-small","json":{"pick":")" + pick + R"(","confidence":)" +
           QByteArray::number(confidence) + "}}";
}

// Counts the sends of a transport that is always off.
class RulesCountingOff : public AddressSuggest::GatewayOff
{
public:
    NimbrelAICancel send(const NimbrelAIHttpRequest &request,
                         std::function<void(NimbrelAIOutcome<NimbrelAIHttpAnswer>)> done) override
    {
        // Counted before handing on, so the answer is still the one GatewayOff gives.
        ++sends;
        return GatewayOff::send(request, std::move(done));
    }
    int sends = 0;
};
} // namespace

// Each slot ending in _data supplies the rows for the test of the same name, which runs once per
// row. There is no shared setup: a test that needs a home or a server makes its own.
class tst_AddressSuggestRules : public QObject
{
    Q_OBJECT
private slots:
    void placemarkAddress_data();
    void placemarkAddress();
    void candidatesSkipItemsWithoutAStreet();
    void rulePick_data();
    void rulePick();
    void ruleConfidenceAndDistance_data();
    void ruleConfidenceAndDistance();
    void uniqueWorldwide_data();
    void uniqueWorldwide();
    void systemText();
    void payloadSortsKeysAndEscapesSlashes();
    void resolvePick_data();
    void resolvePick();
    void wordTest_data();
    void wordTest();
    void modelConfidence_data();
    void modelConfidence();
    void addressFromInvite_data();
    void addressFromInvite();
    void displayForm_data();
    void displayForm();
    void writesItself_data();
    void writesItself();
    void writeGuard_data();
    void writeGuard();
    void modelPickAsksTheGatewayAgainWithAKey_data();
    void modelPickAsksTheGatewayAgainWithAKey();
    void withoutAKeyThePickAsksOnce();
    void placeSearchAgainstTheFake_data();
    void placeSearchAgainstTheFake();
};

void tst_AddressSuggestRules::placemarkAddress_data()
{
    // The rows below fill a PlaceItem in this order: name, house number, street, city, state,
    // postal code, latitude, longitude.
    QTest::addColumn<PlaceItem>("item");
    QTest::addColumn<QString>("address");
    QTest::newRow("no postal code") << PlaceItem{QString(), "12", "Main St", "Springfield", "IL", "", 0, 0}
                                    << "12 Main St, Springfield, IL";
    // The postal code follows the state after a space, not a comma, and the place's name is not
    // part of the address.
    QTest::newRow("everything") << PlaceItem{"Blue Fern", "88", "Harbor Blvd", "Portland", "OR", "97204",
                                             0,           0}
                                << "88 Harbor Blvd, Portland, OR 97204";
    // Missing parts leave no stray commas or spaces. Without a state, the postal code becomes a
    // part of its own.
    QTest::newRow("no number, no city")
        << PlaceItem{QString(), "", "Harbor Blvd", "", "", "97204", 0, 0} << "Harbor Blvd, 97204";
    QTest::newRow("nothing") << PlaceItem{} << "";
}

void tst_AddressSuggestRules::placemarkAddress()
{
    QFETCH(PlaceItem, item);
    QFETCH(QString, address);
    QCOMPARE(AddressSuggest::address(item), address);
}

void tst_AddressSuggestRules::candidatesSkipItemsWithoutAStreet()
{
    QList<PlaceItem> items;
    items.append(PlaceItem{"Park", "", "", "Springfield", "IL", "", 1, 1}); // no street
    // Makes seven items with the park. The cut to five leaves Park and P0 to P3, and dropping the
    // park leaves four. If the park were dropped before the cut, P4 would be kept as a fifth
    // candidate.
    for (int i = 0; i < 6; ++i)
        items.append(PlaceItem{QStringLiteral("P%1").arg(i), "1", "Main St", "", "", "", double(i), 0});
    const QList<Candidate> made = AddressSuggest::candidatesFrom(items);
    // Only the first five items count, and the first of them has no street.
    QCOMPARE(made.size(), 4);
    QCOMPARE(made.first(), (Candidate{"P0", "1 Main St", 0, 0}));
    QCOMPARE(made.last().name, QStringLiteral("P3"));
}

void tst_AddressSuggestRules::rulePick_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QStringList>("names");
    // Index of the expected candidate, or -1 for no pick. The confidence of a -1 row is never
    // compared.
    QTest::addColumn<int>("pick");
    QTest::addColumn<double>("confidence");
    // An equal name scores 0.96 as the only candidate and 0.9 among several, as the next row
    // shows. Case is ignored.
    QTest::newRow("equal name, alone") << "Blue Fern" << QStringList{"Blue Fern"} << 0 << 0.96;
    QTest::newRow("equal name among three")
        << "Blue Fern" << QStringList{"Cafe", "blue fern", "Other"} << 1 << 0.9;
    // With a single candidate it is enough that one name contains the other, in either direction,
    // at a lower 0.85.
    QTest::newRow("substring of the place")
        << "Blue Fern Cafe Downtown" << QStringList{"Blue Fern"} << 0 << 0.85;
    QTest::newRow("place within the name")
        << "Blue Fern" << QStringList{"The Blue Fern Roastery"} << 0 << 0.85;
    // Two equal names are ambiguous, so the rules choose neither instead of taking the first.
    QTest::newRow("two equal names") << "Blue Fern" << QStringList{"Blue Fern", "BLUE FERN"} << -1 << 0.0;
    // Both names are contained in the place, but containment does not count when there is more
    // than one candidate.
    QTest::newRow("no equal name among several") << "Blue Fern" << QStringList{"Fern", "Blue"} << -1 << 0.0;
    // A place this short is refused even though the name is equal.
    QTest::newRow("a two-letter place") << "ab" << QStringList{"ab"} << -1 << 0.0;
    // The place is contained in the name, as in the roastery row, but three letters are too few
    // for a match by containment.
    QTest::newRow("three letters, no substring pick") << "abc" << QStringList{"abcd"} << -1 << 0.0;
    QTest::newRow("no candidates") << "Blue Fern" << QStringList{} << -1 << 0.0;
}

void tst_AddressSuggestRules::rulePick()
{
    QFETCH(QString, place);
    QFETCH(QStringList, names);
    QFETCH(int, pick);
    QFETCH(double, confidence);
    QList<Candidate> candidates;
    // Numbers the addresses from 1, so candidates with equal names still differ and the comparison
    // shows which one was taken.
    for (const QString &name : names)
        candidates.append(rulesCandidate(name, QStringLiteral("%1 Main St").arg(candidates.size() + 1)));
    const std::optional<Candidate> got = AddressSuggest::rulesPick(place, candidates);
    QCOMPARE(got.has_value(), pick >= 0);
    if (!got) return;
    QCOMPARE(*got, candidates.at(pick));
    // No position is given, so distance cannot lower the score here. The next test covers that.
    QCOMPARE(AddressSuggest::rulesConfidence(place, *got, candidates.size(), std::nullopt), confidence);
}

void tst_AddressSuggestRules::ruleConfidenceAndDistance_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("confidence");
    // The rows stand close on either side of 100 km. Up to there the 0.9 of an equal name among
    // several holds; beyond it the score is 0.8, however far away the pick is.
    QTest::newRow("just inside 100 km") << 99999.99 << 0.9;
    QTest::newRow("100,001 m") << 100001.0 << 0.8;
    QTest::newRow("far") << 3e6 << 0.8;
}

void tst_AddressSuggestRules::ruleConfidenceAndDistance()
{
    QFETCH(double, metres);
    QFETCH(double, confidence);
    // Due north of 0, 0 on the same meridian, so the distance to the position used below is the
    // row's metres.
    const Candidate pick{"Blue Fern", "12 Main St", rulesNorthOf(metres), 0};
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The count of 3 selects the 0.9 score instead of 0.96.
    QCOMPARE((AddressSuggest::rulesConfidence("Blue Fern", pick, 3, GeoLocation{0, 0, {}})), confidence);
}

void tst_AddressSuggestRules::uniqueWorldwide_data()
{
    QTest::addColumn<QList<PlaceItem>>("items");
    QTest::addColumn<bool>("unique");
    const PlaceItem near{"Blue Fern", "", "", "", "", "", rulesNorthOf(999), 0};
    // One centimetre past the limit, so rounding in the conversion to degrees can't bring it back
    // inside.
    const PlaceItem atEdge{"Blue Fern", "", "", "", "", "", rulesNorthOf(1000.01), 0};
    const PlaceItem other{"Green Fern", "", "", "", "", "", 0, 0};
    // The second item has another name and so doesn't count against uniqueness.
    QTest::newRow("one equal name 999 m away") << QList<PlaceItem>{near, other} << true;
    QTest::newRow("one equal name at 1000 m") << QList<PlaceItem>{atEdge} << false;
    // Both lie within reach of the pick, so it is the number of equal names that fails this row.
    QTest::newRow("two equal names") << QList<PlaceItem>{near, near} << false;
    // This item lies exactly at the pick's position, but nearness without an equal name is not
    // enough.
    QTest::newRow("none") << QList<PlaceItem>{other} << false;
}

void tst_AddressSuggestRules::uniqueWorldwide()
{
    QFETCH(QList<PlaceItem>, items);
    QFETCH(bool, unique);
    QCOMPARE((AddressSuggest::uniqueAmong("Blue Fern", Candidate{"Blue Fern", "1 Main St", 0, 0}, items)),
             unique);
}

void tst_AddressSuggestRules::systemText()
{
    const QString text = AddressSuggest::system();
    // The exact length pins the whole prompt: a reworded middle part usually shows here even when
    // the start and the end still match.
    QCOMPARE(text.size(), 425);
    QVERIFY(text.startsWith("You match a calendar event's place to one map result."));
    // The answer keys named here are the ones modelPayload() hands out and resolvePick() reads, so
    // the three have to change together.
    const QString ending =
        QStringLiteral("Reply ONLY with JSON: {\"pick\": \"<the candidate's key, such as k0, or none>\", "
                       "\"confidence\": <number>}.");
    QVERIFY(text.endsWith(ending));
}

void tst_AddressSuggestRules::payloadSortsKeysAndEscapesSlashes()
{
    const QString payload = AddressSuggest::modelPayload(
        "Lunch w/ Ann", "Blue Fern",
        {Candidate{"Blue Fern", "12 Main St", 1, 2}, Candidate{"Fern/Co", "9 Oak Rd", 3, 4}});
    // Keys are in alphabetical order at both levels and slashes are escaped, so the same input
    // gives the same text. Candidates are numbered k0, k1 by position, and their coordinates are
    // not sent.
    const QString expected =
        QStringLiteral(R"({"candidates":[{"address":"12 Main St","key":"k0","name":"Blue Fern"},)"
                       R"({"address":"9 Oak Rd","key":"k1","name":"Fern\/Co"}],)"
                       R"("event_title":"Lunch w\/ Ann","place":"Blue Fern"})");
    QCOMPARE(payload, expected);
}

void tst_AddressSuggestRules::resolvePick_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("place");
    // Position in the list of five candidates built in the test, or -1 when the answer is refused.
    QTest::addColumn<int>("index");
    QTest::newRow("k1") << "k1"
                        << "Blue Fern" << 1;
    // Spaces, line ends and case around a key are forgiven.
    QTest::newRow("padded capital K1") << " K1 \n"
                                       << "Blue Fern" << 1;
    QTest::newRow("k9 of five") << "k9"
                                << "Blue Fern" << -1;
    // Not a key despite its first letter, so it is matched by name and finds "Kiosk" at index 3.
    QTest::newRow("a name beginning with k") << "kiosk"
                                             << "Fern kiosk" << 3;
    QTest::newRow("none") << "none"
                          << "Blue Fern" << -1;
    QTest::newRow("empty") << "  "
                           << "Blue Fern" << -1;
    // The key is valid, but "Harbor Hotel" has no word in common with "Blue Fern", so the model's
    // choice is turned down.
    QTest::newRow("k0 sharing no word") << "k0"
                                        << "Blue Fern" << -1;
}

void tst_AddressSuggestRules::resolvePick()
{
    QFETCH(QString, pick);
    QFETCH(QString, place);
    QFETCH(int, index);
    const QList<Candidate> five{rulesCandidate("Harbor Hotel"), rulesCandidate("Blue Fern Cafe"),
                                rulesCandidate("Blue Fern Roasters"), rulesCandidate("Kiosk"),
                                rulesCandidate("Fernwood")};
    const std::optional<qsizetype> got = AddressSuggest::resolvePick(pick, place, five);
    QCOMPARE(got ? int(*got) : -1, index);
}

void tst_AddressSuggestRules::wordTest_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shares");
    // "Marriott" appears in both names and not in the candidate's address, so it counts.
    QTest::newRow("a distinctive word") << "Marriott downtown"
                                        << "Marriott Marquis"
                                        << "1535 Broadway" << true;
    // The shared word names a kind of place and says nothing about which one. The same goes for
    // "street" in the next row.
    QTest::newRow("only hotel") << "Airport hotel"
                                << "Hilton Hotel"
                                << "1 Main St" << false;
    QTest::newRow("only street") << "Market street"
                                 << "Street Deli"
                                 << "1 Main St" << false;
    // "Harbor" and "Blvd" are shared, but both also stand in the candidate's own address, so they
    // only show that it lies on that street.
    QTest::newRow("a word of its own address") << "Harbor Blvd"
                                               << "Harbor Blvd Deli"
                                               << "88 Harbor Blvd" << false;
    QTest::newRow("a short word") << "Joe's bar"
                                  << "Bar Joe"
                                  << "1 Main St" << false;
}

void tst_AddressSuggestRules::wordTest()
{
    QFETCH(QString, place);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(bool, shares);
    QCOMPARE((AddressSuggest::sharesAWord(place, Candidate{name, address, 0, 0})), shares);
}

void tst_AddressSuggestRules::modelConfidence_data()
{
    QTest::addColumn<double>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("confidence");
    // The model's own figure is held under a ceiling: 0.97 becomes 0.94 for a differing name, and
    // 1.0 becomes 0.98 for an equal one.
    QTest::newRow("another name: 0.94") << 0.97 << "Blue Fern Cafe" << 0.0 << 0.94;
    QTest::newRow("the same name: 0.98") << 1.0 << "Blue Fern" << 0.0 << 0.98;
    QTest::newRow("below the ceiling") << 0.7 << "Blue Fern Cafe" << 0.0 << 0.7;
    QTest::newRow("far away") << 0.9 << "Blue Fern" << 200000.0 << 0.8;
    // Stays at 0.7, so distance sets a ceiling of 0.8 and does not subtract a fixed amount.
    QTest::newRow("far away, already low") << 0.7 << "Blue Fern" << 200000.0 << 0.7;
}

void tst_AddressSuggestRules::modelConfidence()
{
    QFETCH(double, model);
    QFETCH(QString, name);
    QFETCH(double, metres);
    QFETCH(double, confidence);
    const Candidate pick{name, "1 Main St", rulesNorthOf(metres), 0};
    QCOMPARE((AddressSuggest::modelConfidence(model, "Blue Fern", pick, GeoLocation{0, 0, {}})), confidence);
}

void tst_AddressSuggestRules::addressFromInvite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: none
    // Lines are trimmed, the blank one is skipped and the street is joined to the city line. The
    // place name before it and the link after it stay out.
    QTest::newRow("across lines")
        << "Join us at\n  Blue Fern\n  88 Harbor Blvd\n\n  Portland, OR 97204 \n\nhttps://example.com/rsvp"
        << "88 Harbor Blvd, Portland, OR 97204";
    // The two differ only in case and count as one address. The later spelling is the one
    // returned.
    QTest::newRow("the same address twice")
        << "12 Main St, Springfield, IL\nAgain: 12 MAIN ST, Springfield, IL"
        << "12 MAIN ST, Springfield, IL";
    // Two different addresses leave no way to tell which is meant, so there is no result.
    QTest::newRow("two different addresses") << "12 Main St or 9 Oak Road"
                                             << "";
    // City, state and postal code without a street are not enough.
    QTest::newRow("no street") << "Somewhere in Springfield, IL 62701"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    // Link lines are searched too, and the address is taken from within the query without the "q="
    // before it.
    QTest::newRow("from the link line") << "\nhttps://maps.example.com/?q=1 Main St, Salem, MA"
                                        << "1 Main St, Salem, MA";
}

void tst_AddressSuggestRules::addressFromInvite()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    const std::optional<QString> got = AddressSuggest::addressFromInvite(text);
    QCOMPARE(got.value_or(QString()), address);
    // Makes sure that finding nothing gives an empty optional, not an optional holding an empty
    // string.
    QCOMPARE(got.has_value(), !address.isEmpty());
}

void tst_AddressSuggestRules::displayForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("full");
    // The name is not put in front a second time when the address already starts with it.
    QTest::newRow("address begins with the name") << "Blue Fern"
                                                  << "Blue Fern, 12 Main St"
                                                  << "Blue Fern, 12 Main St";
    QTest::newRow("name first") << "Blue Fern"
                                << "12 Main St"
                                << "Blue Fern, 12 Main St";
    QTest::newRow("no name") << ""
                             << "12 Main St"
                             << "12 Main St";
}

void tst_AddressSuggestRules::displayForm()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, full);
    QCOMPARE((AddressSuggest::Suggestion{name, address, 0.9, "map", 0, 0, 0}.full()), full);
}

void tst_AddressSuggestRules::writesItself_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("writes");
    QTest::newRow("invite") << "invite" << 0.99 << "1 Main St" << true;
    QTest::newRow("map-unique") << "map-unique" << 0.99 << "1 Main St" << true;
    // Has the same confidence as the two rows above, so the source alone keeps it from being
    // written without the user.
    QTest::newRow("a sure map pick") << "map" << 0.99 << "1 Main St" << false;
    QTest::newRow("ai") << "ai" << 0.99 << "1 Main St" << false;
    // The bar is 0.99 and includes it: the rows above pass with exactly that figure.
    QTest::newRow("below the bar") << "map-unique" << 0.98 << "1 Main St" << false;
    QTest::newRow("nothing found") << "invite" << 0.99 << "" << false;
}

void tst_AddressSuggestRules::writesItself()
{
    QFETCH(QString, source);
    QFETCH(double, confidence);
    QFETCH(QString, address);
    QFETCH(bool, writes);
    QCOMPARE(
        (AddressSuggest::writesItself(AddressSuggest::Suggestion{"X", address, confidence, source, 0, 0, 0})),
        writes);
}

void tst_AddressSuggestRules::writeGuard_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("organizer");         // 0 none, 1 the user, 2 someone else
    QTest::addColumn<QList<bool>>("attendees"); // whether each is the user
    QTest::addColumn<bool>("writes");
    QTest::newRow("own, alone") << false << 0 << QList<bool>{} << true;
    QTest::newRow("one attendee, the user") << false << 1 << QList<bool>{true} << true;
    QTest::newRow("organized by someone else") << false << 2 << QList<bool>{} << false;
    // A second attendee is enough to refuse the write, even though the user is the organizer.
    QTest::newRow("a guest") << false << 1 << QList<bool>{true, false} << false;
    QTest::newRow("read-only calendar") << true << 0 << QList<bool>{} << false;
}

void tst_AddressSuggestRules::writeGuard()
{
    QFETCH(bool, readOnly);
    QFETCH(int, organizer);
    QFETCH(QList<bool>, attendees);
    QFETCH(bool, writes);
    EventRecord event;
    event.calendar.id = QStringLiteral("cal");
    event.calendar.readOnly = readOnly;
    // A row with 0 leaves the organizer unset. The last field marks the participant as the user,
    // which is how rows 1 and 2 differ.
    if (organizer)
        event.organizer =
            Participant{"O", "mailto:o@example.com", Participant::Status::accepted, organizer == 1};
    for (bool self : attendees)
        event.attendees.append(Participant{"A", "mailto:a@example.com", Participant::Status::accepted, self});
    QCOMPARE(AddressSuggest::canWrite(event), writes);
    // A missing event is never writable, whatever the row.
    QVERIFY(!AddressSuggest::canWrite(std::nullopt));
}

void tst_AddressSuggestRules::modelPickAsksTheGatewayAgainWithAKey_data()
{
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("picked"); // -1: none
    QTest::addColumn<double>("confidence");
    // 0.6 is just enough to accept the first answer, while 0.59 in the next row leads to a second
    // request.
    QTest::newRow("first answer taken") << QList<QByteArray>{rulesGatewayAnswer("k1", 0.6)} << 1 << 1 << 0.6;
    // The second answer claims 1.0 and comes back as 0.99, so a model's choice is never reported
    // as certain.
    QTest::newRow("0.59, then taken")
        << QList<QByteArray>{rulesGatewayAnswer("k1", 0.59), rulesGatewayAnswer("k1", 1.0)} << 2 << 1 << 0.99;
    QTest::newRow("none twice") << QList<QByteArray>{rulesGatewayAnswer("none", 0.9)} << 2 << -1 << 0.0;
}

void tst_AddressSuggestRules::modelPickAsksTheGatewayAgainWithAKey()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, requests);
    QFETCH(int, picked);
    QFETCH(double, confidence);
    TempHome home;
    FakeServer gateway;
    QList<FakeReply> replies;
    for (const QByteArray &a : answers)
        replies.append(FakeReply::json(a));
    gateway.onSequence("POST", "/v1/call", replies);
    NimbrelAIConfig config;
    config.gatewayURL = QUrl(gateway.baseUrl());
    // Having a key is what allows the second request. The test after this one shows a single send
    // without it.
    config.productKey = QStringLiteral("pk-test");
    config.endUser = QStringLiteral("ti-test");
    const NimbrelAI ai(config);
    // The rows answer k1, the cafe, which shares words with the place. The hotel at k0 would not.
    const QList<Candidate> candidates{rulesCandidate("Harbor Hotel"),
                                      rulesCandidate("Blue Fern Cafe", "8 Oak Rd")};
    // Kept apart from the result, because an empty choice is also a valid answer and could not be
    // told from no answer yet.
    bool answered = false;
    std::optional<AddressSuggest::ModelChoice> got;
    AddressSuggest::modelPick("Coffee", "Blue Fern", candidates, ai, nullptr, [&](auto choice) {
        answered = true;
        got = choice;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    const QList<RecordedRequest> sent = gateway.requestsTo("/v1/call");
    QCOMPARE(sent.size(), requests);
    // The first request can be taken without a check, since each row expects at least one and the
    // count was compared above.
    const QJsonObject body = QJsonDocument::fromJson(sent.first().body).object();
    QCOMPARE(body.value("task").toString(), QStringLiteral("classify"));
    QCOMPARE(body.value("consumer").toString(), QStringLiteral("address-suggest"));
    QCOMPARE(body.value("system").toString(), AddressSuggest::system());
    QCOMPARE(body.value("user").toString(), AddressSuggest::modelPayload("Coffee", "Blue Fern", candidates));
    QCOMPARE(body.value("maxTokens").toInt(), 120);
    QCOMPARE(got.has_value(), picked >= 0);
    if (!got) return;
    QCOMPARE(got->candidate, candidates.at(picked));
    QCOMPARE(got->source, QStringLiteral("ai"));
    QCOMPARE(got->confidence, confidence);
}

void tst_AddressSuggestRules::withoutAKeyThePickAsksOnce()
{
    NimbrelAIConfig config;
    config.gatewayURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
    // Shared ownership lets the test read the counter after the client has been given the
    // transport. Requests go through it, so the address above is not contacted.
    auto off = std::make_shared<RulesCountingOff>();
    const NimbrelAI ai(config, off);
    bool answered = false;
    std::optional<AddressSuggest::ModelChoice> got;
    AddressSuggest::modelPick("Coffee", "Blue Fern", {rulesCandidate("Blue Fern Cafe")}, ai, nullptr,
                              [&](auto c) {
                                  answered = true;
                                  got = c;
                              });
    QTRY_VERIFY(answered);
    QVERIFY(!got);
    // One send, where the keyed client makes two when the first answer gives no pick.
    QCOMPARE(off->sends, 1);

    // No candidates: no request at all.
    answered = false;
    AddressSuggest::modelPick("Coffee", "Blue Fern", {}, ai, nullptr, [&](auto) { answered = true; });
    // Checked without a wait: with an empty list the callback has to run before modelPick()
    // returns.
    QVERIFY(answered);
    QCOMPARE(off->sends, 1);
}

void tst_AddressSuggestRules::placeSearchAgainstTheFake_data()
{
    QTest::addColumn<FakeReply>("reply");
    // A failed search and an empty one are different answers: the first gives no list at all, the
    // second a list of size 0.
    QTest::addColumn<int>("count"); // -1: failed
    const QByteArray one =
        R"([{"name":"Blue Fern","lat":"45.5","lon":"-122.6",)"
        R"("address":{"house_number":"88","road":"Harbor Blvd","city":"Portland","state":"OR"}}])";
    QTest::newRow("found") << FakeReply::json(one) << 1;
    QTest::newRow("nothing found") << FakeReply::json("[]") << 0;
    // The body is a valid empty list, so only the status makes this a failure and not a search
    // that found nothing.
    QTest::newRow("server error") << FakeReply::json("[]", 500) << -1;
    FakeReply slow = FakeReply::json(one);
    // The fake leaves the request unanswered, so this row ends through the search's own time
    // limit. The wait in the test is 15 seconds to outlast it.
    slow.never = true;
    QTest::newRow("no answer in 10 s") << slow << -1;
}

void tst_AddressSuggestRules::placeSearchAgainstTheFake()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, count);
    TempHome home;
    FakeServer places;
    places.on("GET", "/search", reply);
    qputenv("TESSEL_PLACES_URL", places.baseUrl().toUtf8());
    bool answered = false;
    std::optional<QList<Candidate>> got;
    AddressSuggest::candidates("Blue Fern", GeoLocation{45.5, -122.6, {}}, nullptr, [&](auto c) {
        answered = true;
        got = c;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 15000);
    // Unset before the comparisons, because a failing one returns from the test at once.
    qunsetenv("TESSEL_PLACES_URL");
    QCOMPARE(got ? int(got->size()) : -1, count);
    // The failing rows are checked too: the request has to arrive, correctly formed, whatever the
    // reply.
    const RecordedRequest asked = places.requestsTo("/search").first();
    QCOMPARE(asked.query.queryItemValue("q"), QStringLiteral("Blue Fern"));
    QCOMPARE(asked.query.queryItemValue("layer"), QStringLiteral("address,poi"));
    // The box comes from the position passed in, which biases the search towards the user's
    // surroundings.
    QVERIFY(asked.query.hasQueryItem("viewbox"));
    // Only the row that finds a place has an element to read. Its reply has no postal code, so the
    // address ends with the state.
    if (count == 1) QCOMPARE(got->first().address, QStringLiteral("88 Harbor Blvd, Portland, OR"));
}

QTEST_MAIN(tst_AddressSuggestRules)
#include "tst_AddressSuggestRules.moc"
