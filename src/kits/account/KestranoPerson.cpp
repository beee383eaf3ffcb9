/*
 * Decides whether a freshly handed account token belongs to the person this device remembers.
 * Evidence is weighed in a fixed order: a "different" from the hub, then the remembered person id
 * against the token's id, then the remembered address, and as a last resort the verified addresses
 * fetched from the hub. A question that cannot be settled stays unknown and is not turned into a
 * mismatch. Beside this, a timestamp per remembered person in Defaults holds off for a while after
 * a verdict, and a selftest runs the rules against fixed tables.
 */
#include "kits/account/KestranoPerson.h"

#include "kits/account/KestranoHubClient.h"
#include "platform/Defaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace tessel::KestranoPerson {

namespace {
QString personNormal(const std::optional<QString> &address)
{
    return address.value_or(QString()).trimmed().toLower();
}

QString personTrimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Accepts ids of 8 to 128 ASCII letters, digits, underscores or hyphens: "cid-AAAAAAAA" passes
// with 12 characters, "xyz" is too short.
bool personIdValid(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(id).hasMatch();
}

QString personHoldKey(const QString &key)
{
    return QStringLiteral("kestrano.person.holdoff.") + key;
}

// Local verdict without an address list (the first step of the full verdict).
Verdict personLocal(const std::optional<QString> &previousCid, const std::optional<QString> &previousEmail,
                    const QString &handedToken, const std::optional<QString> &handedEmail)
{
    // A remembered id settles the matter alone, and the addresses are not looked at. A token
    // without a readable id gives unknown, because nothing shows that it names someone else.
    if (!personTrimmed(previousCid).isEmpty()) {
        const auto handed = cid(handedToken);
        if (!handed) return Verdict::unknown;
        return *handed == *previousCid ? Verdict::same : Verdict::different;
    }
    // Differing addresses give unknown rather than different, since one account may have several
    // addresses and the list has not been read yet.
    const QString remembered = personNormal(previousEmail);
    if (!remembered.isEmpty())
        return remembered == personNormal(handedEmail) ? Verdict::same : Verdict::unknown;
    return Verdict::same;
}

// Builds tokens for the selftest: the claims as unpadded base64url followed by a fixed last piece,
// with a fixed first piece in front when three are wanted.
QString personToken(const QJsonObject &claims, bool threePieces)
{
    const QByteArray payload = QJsonDocument(claims)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QString token = QString::fromLatin1(payload) + QStringLiteral(".c2lnbmF0dXJl");
    if (threePieces) token.prepend(QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."));
    return token;
}
} // namespace

QString name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::same:
        return QStringLiteral("same");
    case Verdict::different:
        return QStringLiteral("different");
    case Verdict::unknown:
        return QStringLiteral("unknown");
    }
    // Reached just for a value outside the enumeration; the switch has no default so that the
    // compiler can point out a new verdict.
    return {};
}

// Reads the JSON object in a token's payload, or gives nothing when a step fails. The size limit
// is tested first, so an oversized text is neither split nor decoded.
std::optional<QJsonObject> claims(const QString &token)
{
    if (token.toUtf8().size() > maxTokenBytes) return std::nullopt;
    const QStringList pieces = token.split(QLatin1Char('.'));
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    // The payload is the last piece but one: index 1 of three pieces, index 0 of two.
    QString payload = pieces.at(pieces.size() - 2);
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Tokens usually come without padding, while the decoding below works on padded text; a
    // payload of 10 characters gets two '=' to reach 12.
    while (payload.size() % 4 != 0)
        payload.append(QLatin1Char('='));
    const QByteArray latin = payload.toLatin1();
    if (latin.size() != payload.size()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// An id of the wrong form counts as no id at all, so compare reports unknown for it and not
// different.
std::optional<QString> cid(const QString &token)
{
    const auto c = claims(token);
    if (!c) return std::nullopt;
    const QJsonValue value = c->value(QStringLiteral("cid"));
    if (!value.isString() || !personIdValid(value.toString())) return std::nullopt;
    return value.toString();
}

// What to tell the hub about the person remembered here. Blank values are left out, so a device
// that remembers nobody gives an empty table. The id is trimmed but keeps its case; the address is
// also lowercased.
QHash<QString, QString> handoffFields(std::optional<QString> previousCid,
                                      std::optional<QString> previousEmail)
{
    QHash<QString, QString> fields;
    const QString id = personTrimmed(previousCid);
    if (!id.isEmpty()) fields.insert(QStringLiteral("previous_cid"), id);
    const QString address = personNormal(previousEmail);
    if (!address.isEmpty()) fields.insert(QStringLiteral("previous_email"), address);
    return fields;
}

// The full verdict for one set of evidence, without any network access. With no id and no address
// remembered there is nobody to conflict with, so the answer is same.
Verdict compare(std::optional<QString> previousCid, std::optional<QString> previousEmail,
                const QString &handedToken, std::optional<QString> handedEmail,
                std::optional<QStringList> doorways)
{
    // Returning here in each case keeps addresses from overruling ids: with one id remembered and
    // another in the token, the verdict is different even if both carry the same address.
    if (previousCid && !previousCid->isEmpty()) {
        const auto handed = cid(handedToken);
        if (!handed) return Verdict::unknown;
        return *handed == *previousCid ? Verdict::same : Verdict::different;
    }
    const QString remembered = personNormal(previousEmail);
    if (!remembered.isEmpty()) {
        if (remembered == personNormal(handedEmail)) return Verdict::same;
        // No list means it could not be read, and that leaves the question open. An empty list is
        // a real answer: the remembered address is not on the account, so the verdict is
        // different.
        if (!doorways) return Verdict::unknown;
        for (const QString &listed : *doorways) {
            if (personNormal(listed) == remembered) return Verdict::same;
        }
        return Verdict::different;
    }
    return Verdict::same;
}

// Asks for the address list just when cheaper evidence has not decided. A hub verdict may be
// passed in from the hand-off; without one, both comparisons with it below are false.
void samePerson(std::optional<QString> previousCid, std::optional<QString> previousEmail,
                const QString &handedToken, std::optional<QString> handedEmail, const QString &hubBase,
                std::optional<Verdict> hub, std::function<void(Verdict)> done, AddressList addressList)
{
    // Verdicts go out through onMain, whether they were found at once or after a request.
    auto answer = [done](Verdict verdict) { KestranoHubClient::onMain([done, verdict] { done(verdict); }); };
    const Verdict local = personLocal(previousCid, previousEmail, handedToken, handedEmail);
    // The hub's "different" comes first and outranks even a local match.
    if (hub == Verdict::different) {
        answer(Verdict::different);
        return;
    }
    // With a person id remembered, an unknown is final: the address list cannot prove which id a
    // token stands for, so fetching it would be pointless.
    if (local != Verdict::unknown || !personTrimmed(previousCid).isEmpty()) {
        answer(local);
        return;
    }
    // The hub's "same" counts just here, where the local check is undecided and no id is
    // remembered; it cannot override a local "different".
    if (hub == Verdict::same) {
        answer(Verdict::same);
        return;
    }
    // Runs the whole comparison again, now with the list. If the list could not be read, compare
    // returns unknown.
    auto decide = [=](std::optional<QStringList> list) {
        answer(compare(previousCid, previousEmail, handedToken, handedEmail, list));
    };
    if (addressList)
        addressList(hubBase, handedToken, decide);
    else
        doorways(hubBase, handedToken, decide);
}

// Fetches the verified addresses of the account the token belongs to. An empty optional means the
// read failed, which callers must keep apart from an empty list.
void doorways(const QString &hubBase, const QString &accountToken,
              std::function<void(std::optional<QStringList>)> done)
{
    QString base = hubBase;
    // Without this a base ending in a slash would give a path starting with "//api".
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + QStringLiteral("/api/account?slices=emails"), QUrl::StrictMode);
    // Without a token the request could not be authorized, so the failure is reported without
    // sending one.
    if (accountToken.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        KestranoHubClient::onMain([done] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + accountToken.toUtf8());
    KestranoHubClient::send(request, "GET", QByteArray(), {12000, false, false},
                            [done](const KestranoHubClient::Answer &reply) {
                                if (reply.transportError || reply.status != 200)
                                    done(std::nullopt);
                                else
                                    done(parseDoorways(reply.body));
                            });
}

// Reads all rows or nothing. Skipping a damaged row could drop the very address being looked for,
// and compare would then report a different person instead of unknown. Addresses are returned as
// written, because compare normalises them.
std::optional<QStringList> parseDoorways(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue rows = document.object().value(QStringLiteral("emails"));
    if (!rows.isArray()) return std::nullopt;
    QStringList listed;
    for (const QJsonValue &row : rows.toArray()) {
        if (!row.isObject()) return std::nullopt;
        const QJsonObject object = row.toObject();
        const QJsonValue address = object.value(QStringLiteral("email"));
        // Tested before verified_at, so even an unverified row without a proper address fails the
        // read.
        if (!address.isString() || !address.toString().contains(QLatin1Char('@'))) return std::nullopt;
        const QJsonValue verified = object.value(QStringLiteral("verified_at"));
        // An absent or null verified_at marks an address not yet verified; that is a normal row,
        // left out of the list without failing the read.
        if (verified.isUndefined() || verified.isNull()) continue;
        if (verified.isString()) {
            if (!verified.toString().isEmpty()) listed << address.toString();
            continue;
        }
        // A positive number counts as verified, so 1760000000 is listed and 0 is skipped.
        if (verified.isDouble()) {
            if (verified.toDouble() > 0) listed << address.toString();
            continue;
        }
        // Other types, such as true, have no agreed reading here, so the whole list is given up.
        return std::nullopt;
    }
    return listed;
}

// Turns a hand-off reply into a verdict just for two exact forms: 200 with a JSON true in
// same_person, or 409 with the reason different_person. Anything else, such as 200 with false,
// "true" or 1, is no verdict.
std::optional<Verdict> hubVerdict(int status, const std::optional<QJsonObject> &body)
{
    if (!body) return std::nullopt;
    const QJsonValue same = body->value(QStringLiteral("same_person"));
    if (status == 200 && same.isBool() && same.toBool()) return Verdict::same;
    if (status == 409 &&
        body->value(QStringLiteral("reason")) == QJsonValue(QStringLiteral("different_person")))
        return Verdict::different;
    return std::nullopt;
}

// Applies the same order of evidence as samePerson, for a caller that has the verdicts in hand. An
// empty result marks the point where samePerson would go on to fetch the address list, whereas
// unknown is final because a person id is remembered.
std::optional<Verdict> settle(std::optional<Verdict> hub, Verdict local, bool personRemembered)
{
    if (hub == Verdict::different) return Verdict::different;
    if (local != Verdict::unknown) return local;
    if (personRemembered) return Verdict::unknown;
    if (hub == Verdict::same) return Verdict::same;
    return std::nullopt;
}

// Names the remembered person for the hold-off. The "cid:" prefix marks an id; an address is used
// bare in its normal form, so a change of case or spacing does not start a new key. With nothing
// remembered the key is empty.
QString rememberedKey(std::optional<QString> previousCid, std::optional<QString> previousEmail)
{
    if (previousCid && !previousCid->isEmpty()) return QStringLiteral("cid:") + *previousCid;
    return personNormal(previousEmail);
}

// Notes the time as seconds since the epoch, with milliseconds as the fraction; a second call for
// the same key replaces the first.
void holdOff(const QString &key, const QDateTime &now, Defaults &defaults)
{
    defaults.setValue(personHoldKey(key), double(now.toMSecsSinceEpoch()) / 1000.0);
}

bool isHeldOff(const QString &key, const QDateTime &now, Defaults &defaults)
{
    const double noted = defaults.doubleOr(personHoldKey(key), 0);
    const double at = double(now.toMSecsSinceEpoch()) / 1000.0;
    // Zero is the default for a key that was not noted, and a time ahead of now, as after the
    // clock was set back, does not hold either. Noted at 1800000000 and asked at 1800003600, the
    // age is 3600 seconds, which is compared with holdOffSeconds; an age equal to the limit no
    // longer holds.
    return noted > 0 && noted <= at && at - noted < holdOffSeconds;
}

void clearHoldOff(const QString &key, Defaults &defaults)
{
    defaults.remove(personHoldKey(key));
}

// The functions of this namespace, for running the selftest on the code the application uses.
SelftestSubject realSubject()
{
    return {&cid, &compare, &parseDoorways, &hubVerdict};
}

// Returns one message per failed check, so an empty list means all passed. Taking four of the
// functions from the subject lets the same checks run against substitutes.
QStringList selftest(const SelftestSubject &subject)
{
    // These names hide the namespace's functions of the same name, so the calls below go to the
    // subject. The others, such as claims and handoffFields, are still called directly.
    const auto &cid = subject.cid;
    const auto &compare = subject.compare;
    const auto &parseDoorways = subject.parseDoorways;
    const auto &hubVerdict = subject.hubVerdict;
    QStringList failures;
    const QString a = QStringLiteral("ada@example.com");
    const QString b = QStringLiteral("ada.lovelace@example.org");
    const QString pending = QStringLiteral("pending@example.net");
    const QString stranger = QStringLiteral("stranger@example.net");
    const QString idA = QStringLiteral("cid-AAAAAAAA");
    const QString idB = QStringLiteral("cid-BBBBBBBB");
    auto tok = [](const QJsonObject &c, bool three = false) { return personToken(c, three); };
    auto fail = [&failures](bool bad, const char *message) {
        if (bad) failures << QString::fromLatin1(message);
    };

    fail(cid(tok({{"email", a}, {"cid", idA}})) != idA, "person id not read from a token");
    fail(cid(tok({{"email", a}, {"cid", ""}})).has_value(), "an empty person id was accepted");
    // The 9000 filler characters alone grow to 12000 in base64, so this check rests on
    // maxTokenBytes being below the resulting length.
    fail(cid(tok({{"email", a}, {"cid", idA}, {"pad", QString(9000, QLatin1Char('x'))}})).has_value(),
         "an oversized token was decoded");
    {
        const auto c = claims(tok({{"email", a}, {"cid", idA}, {"exp", 1900000000}}));
        fail(!c || c->value(QStringLiteral("exp")) != QJsonValue(1900000000),
             "a token's expiry claim was not read");
    }
    fail(cid(tok({{"email", a}, {"cid", "xyz"}})).has_value(), "a malformed person id was accepted");
    fail(cid(QStringLiteral("not a token")).has_value(), "a non-token produced a person id");
    fail(cid(tok({{"cid", idA}}, true)) != idA, "person id not read from a three-part token");

    struct Row
    {
        std::optional<QString> previousCid, previousEmail;
        QJsonObject claims;
        std::optional<QString> handedEmail;
        std::optional<QStringList> list;
        Verdict expected;
        const char *message;
    };
    // Has no dot, so claims finds a single piece and gives up; rows with empty claims use it as
    // the token that names nobody.
    const QString noClaims = QStringLiteral("no-claims");
    const QList<Row> rows = {
        {idA,
         b,
         {{"email", a}, {"cid", idA}},
         a,
         std::nullopt,
         Verdict::same,
         "two addresses of ONE person id were treated as two accounts"},
        {idA,
         a,
         {{"email", a}, {"cid", idB}},
         a,
         std::nullopt,
         Verdict::different,
         "two person ids were treated as one account because the address matched"},
        {idA,
         a,
         {{"cid", idB}},
         std::nullopt,
         QStringList{a},
         Verdict::different,
         "an address list overruled two different person ids"},
        {std::nullopt,
         std::nullopt,
         {},
         a,
         std::nullopt,
         Verdict::same,
         "nobody was signed in here, yet a sign-in was refused"},
        {std::nullopt,
         QStringLiteral(" ADA@Example.COM "),
         {{"cid", idA}},
         a,
         std::nullopt,
         Verdict::same,
         "the same doorway was treated as a different account"},
        {std::nullopt,
         b,
         {{"cid", idA}},
         a,
         std::nullopt,
         Verdict::unknown,
         "a different address was decided without asking the hub"},
        {std::nullopt,
         b,
         {{"cid", idA}},
         a,
         QStringList{a, b.toUpper()},
         Verdict::same,
         "a remembered address ON the person's account was treated as a different account"},
        {std::nullopt,
         stranger,
         {{"cid", idA}},
         a,
         QStringList{a, b},
         Verdict::different,
         "an address NOT on the person's account was accepted"},
        {idA,
         std::nullopt,
         {},
         a,
         std::nullopt,
         Verdict::unknown,
         "a remembered person was matched against a token that names nobody"},
        {idA,
         a,
         {},
         a,
         std::nullopt,
         Verdict::unknown,
         "a remembered person was matched on the address because the token named nobody"},
        {idA,
         a,
         {},
         b,
         QStringList{a, b},
         Verdict::unknown,
         "a remembered person was matched on an address list because the token named nobody"},
    };
    // Each row goes through compare alone, so the expected verdicts assume no word from the hub;
    // the message is completed with the verdict that came out.
    for (const Row &row : rows) {
        const QString handed = row.claims.isEmpty() ? noClaims : tok(row.claims);
        const Verdict got = compare(row.previousCid, row.previousEmail, handed, row.handedEmail, row.list);
        if (got != row.expected)
            failures << QString::fromLatin1(row.message) +
                            QStringLiteral(" (got %1, want %2)").arg(name(got), name(row.expected));
    }

    auto body = [](const QJsonArray &rowsArray) {
        return QJsonDocument(QJsonObject{{"emails", rowsArray}}).toJson(QJsonDocument::Compact);
    };
    // Three well-formed rows, of which the one with a null verified_at must be missing from the
    // result while the order of the other two is kept.
    fail(parseDoorways(body({QJsonObject{{"email", a}, {"verified_at", "2026-10-10"}},
                             QJsonObject{{"email", pending}, {"verified_at", QJsonValue::Null}},
                             QJsonObject{{"email", b}, {"verified_at", "2026-11-01"}}})) != QStringList{a, b},
         "the hub's address list was not read as verified rows only");
    fail(parseDoorways(R"({"error":"unauthorized"})").has_value(),
         "an unreadable address list read as an empty account");
    fail(parseDoorways(body({QJsonObject{{"email", a}, {"verified_at", true}}})).has_value(),
         "a malformed verified_at was read as verified");
    fail(parseDoorways(body({QJsonObject{{"verified_at", "2026-10-10"}}})).has_value(),
         "a row with no address was skipped instead of failing the read");
    // Guards the difference between an empty list and a failed read: a parser that rejected
    // everything would pass the checks above that expect no value.
    fail(parseDoorways(body({})) != QStringList{},
         "CONTROL: an empty, well-formed list did not read as empty");
    fail(parseDoorways(body({QJsonObject{{"email", a}, {"verified_at", 1760000000}}})) != QStringList{a},
         "a numeric verified_at was not read as verified");

    fail(!handoffFields(std::nullopt, QStringLiteral("  ")).isEmpty(),
         "a device that remembers nobody sent something to the hub");
    {
        const auto fields = handoffFields(idA, QStringLiteral(" ADA@EXAMPLE.COM "));
        fail(fields.value(QStringLiteral("previous_cid")) != idA ||
                 fields.value(QStringLiteral("previous_email")) != a || fields.size() != 2,
             "the remembered person was not sent as previous_cid and previous_email");
    }
    fail(hubVerdict(409, QJsonObject{{"reason", "different_person"}, {"same_person", false}}) !=
             Verdict::different,
         "the hub's 'different person' was not read");
    fail(hubVerdict(200, QJsonObject{{"same_person", true}, {"account_token", "t"}}) != Verdict::same,
         "the hub's 'same person' was not read");
    fail(hubVerdict(200, QJsonObject{{"account_token", "t"}}).has_value(),
         "a hand-off with no verdict was read as one");
    fail(hubVerdict(409, QJsonObject{{"reason", "something_else"}}).has_value(),
         "another 409 was read as a different person");
    fail(hubVerdict(200, QJsonObject{{"same_person", "true"}}).has_value(),
         "a same_person that is not a real true was accepted");
    fail(hubVerdict(200, QJsonObject{{"same_person", 1}}).has_value(),
         "the number 1 was read as the hub saying 'same person'");
    fail(hubVerdict(200, QJsonObject{{"same_person", false}}).has_value(),
         "a false same_person was read as a verdict on a 200");
    {
        // The other cases build their objects in code; this one parses text, to show that a true
        // arriving as JSON is also accepted.
        const QJsonDocument parsed = QJsonDocument::fromJson(R"({"same_person":true})");
        if (!parsed.isObject())
            failures << QStringLiteral("the JSON control could not be decoded");
        else
            fail(hubVerdict(200, parsed.object()) != Verdict::same,
                 "CONTROL: a real JSON true was not read as the same person");
    }

    {
        // A random suite name keeps these checks away from real hold-offs and from other runs.
        Defaults &suite = Defaults::suite(QStringLiteral("kestrano.person.selftest.") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
        // A fixed instant is passed in place of the current time, so the results do not depend on
        // the clock.
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        const QString k = QStringLiteral("k");
        fail(isHeldOff(k, at, suite), "CONTROL: held off before anything was noted");
        holdOff(k, at, suite);
        fail(!isHeldOff(k, at.addSecs(3600), suite), "not held off an hour after an undecided answer");
        // One second past six hours (21600 seconds), so the check fails if holdOffSeconds is
        // raised above that.
        fail(isHeldOff(k, at.addSecs(21601), suite), "still held off after six hours");
        fail(isHeldOff(QStringLiteral("other"), at.addSecs(60), suite),
             "a hold-off for one person held another");
        clearHoldOff(k, suite);
        fail(isHeldOff(k, at.addSecs(60), suite), "a cleared hold-off still held");
        // Leaves nothing behind: the keys are removed, the store is synced and its file is
        // deleted.
        for (const QString &key : suite.keys())
            suite.remove(key);
        suite.sync();
        QFile::remove(suite.filePath());
    }

    // With both known, the id must win over the address, as it does in compare.
    fail(rememberedKey(idA, b) != QStringLiteral("cid:") + idA,
         "a mismatch is not remembered against the person id");
    fail(rememberedKey(std::nullopt, QStringLiteral(" ") + b.toUpper()) != b,
         "a mismatch with no person id is not remembered against the address");
    return failures;
}

} // namespace tessel::KestranoPerson
