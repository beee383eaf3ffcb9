/*
 * Checks the plain values behind the event card, with no calendar, window or file involved. Most
 * tests come in pairs: a function ending in _data fills a table, and QtTest runs the test of the
 * same name once per row, which reads its columns by name through QFETCH. Words and symbol names
 * are compared exactly, so a change of wording in the card has to be made here as well. The
 * remaining tests fix equality, hashing and the defaults of fields left out.
 */
#include "calendar/detail/CardAnswer.h"
#include "calendar/detail/CardGuest.h"
#include "calendar/detail/EventCardPreview.h"
#include "calendar/look/Theme.h"

#include <QSet>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The card's values for guests and the user's answer: words, symbols, initials, tallies and chips.
class tst_CardModel : public QObject
{
    Q_OBJECT
private slots:
    void initials_data();
    void initials();
    void statusWords_data();
    void statusWords();
    void tally_data();
    void tally();
    void chip_data();
    void chip();
    void answersCompareByCaseAndAnswer();
    void guestsCompareAndHashByEveryField();
    void previewDefaults();
};

// The rows describe one rule: spaces and punctuation cut the name into pieces, and the first
// letters of the first and last piece are upper-cased. A single piece gives one letter, and no
// piece at all gives "?".
void tst_CardModel::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addRow("two words") << QStringLiteral("alpha beta") << QStringLiteral("AB");
    // The pieces are "alpha", "b" and "gamma"; the middle one is dropped, giving "AG".
    QTest::addRow("first and last of three") << QStringLiteral("alpha b. gamma") << QStringLiteral("AG");
    // Without the split the bracket itself would be the first character.
    QTest::addRow("brackets split") << QStringLiteral("(delta)") << QStringLiteral("D");
    QTest::addRow("one piece, one letter") << QStringLiteral("Madonna") << QStringLiteral("M");
    // The pieces are "ann", "lee", "example" and "com", so the letters are A and C, not the A and
    // L of the person's name.
    QTest::addRow("an address: first piece and the domain's last")
        << QStringLiteral("ann.lee@example.com") << QStringLiteral("AC");
    QTest::addRow("empty") << QString() << QStringLiteral("?");
    QTest::addRow("three spaces") << QStringLiteral("   ") << QStringLiteral("?");
    QTest::addRow("three full stops") << QStringLiteral("...") << QStringLiteral("?");
    // The tab leaves "ann" and "lee" in one piece, so the result is "A" and not "AL".
    QTest::addRow("tabs do not split") << QStringLiteral("ann\tlee") << QStringLiteral("A");
    // Upper-casing ß gives "SS", so two pieces can make three letters. Code that lays out initials
    // must not count on two at most.
    QTest::addRow("a letter that upper-cases to two") << QStringLiteral("ßtraße x") << QStringLiteral("SSX");
    // The é here is an e followed by a combining accent, two code units that read as one letter.
    // Taking just the first unit would give "EZ" and lose the accent.
    QTest::addRow("an accented letter stays whole")
        << QStringLiteral("e\u0301mile zola") << QStringLiteral("E\u0301Z");
}

void tst_CardModel::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    // The extra parentheses keep the comma inside the braces from being read by the preprocessor
    // as one between macro arguments.
    QCOMPARE((CardGuest{name, std::nullopt}.initials()), initials);
}

void tst_CardModel::statusWords_data()
{
    QTest::addColumn<CardGuest::Status>("status");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("icon");
    // Only the light value of the tint is compared. Three statuses share the muted one, so the
    // icon has to tell them apart.
    QTest::addColumn<quint32>("tintLight");
    QTest::addRow("going") << CardGuest::Status::going << QStringLiteral("Going")
                           << QStringLiteral("checkmark.circle.fill") << Theme::ok().light;
    QTest::addRow("maybe") << CardGuest::Status::maybe << QStringLiteral("Maybe")
                           << QStringLiteral("questionmark.circle") << Theme::accent().light;
    QTest::addRow("not going") << CardGuest::Status::notGoing << QStringLiteral("Not going")
                               << QStringLiteral("xmark.circle") << Theme::muted().light;
    QTest::addRow("no reply") << CardGuest::Status::noReply << QStringLiteral("No reply")
                              << QStringLiteral("circle.dashed") << Theme::muted().light;
    // An unknown status has no word but still has an icon and a tint, so callers must cope with
    // empty text.
    QTest::addRow("unknown") << CardGuest::Status::unknown << QString() << QStringLiteral("person")
                             << Theme::muted().light;
}

void tst_CardModel::statusWords()
{
    QFETCH(CardGuest::Status, status);
    QFETCH(QString, word);
    QFETCH(QString, icon);
    QFETCH(quint32, tintLight);
    const CardGuest guest{QStringLiteral("Ann"), std::nullopt, status};
    QCOMPARE(guest.word(), word);
    QCOMPARE(guest.icon(), icon);
    QCOMPARE(guest.tint().light, tintLight);
}

void tst_CardModel::tally_data()
{
    // Statuses travel through the table as ints, and the test casts them back to the enum.
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("tally"); // "<none>" for no tally
    using S = CardGuest::Status;
    // The three unknown guests are not mentioned, and neither are the groups with a count of zero.
    QTest::addRow("two going, one not going, three unknown")
        << QList<int>{int(S::going), int(S::unknown), int(S::notGoing),
                      int(S::going), int(S::unknown), int(S::unknown)}
        << QStringLiteral("2 going, 1 not going");
    // The input order is deliberately different: the text follows a fixed order of going, maybe,
    // not going, no reply, whatever the order of the guests.
    QTest::addRow("every answer in its order")
        << QList<int>{int(S::noReply), int(S::maybe), int(S::notGoing), int(S::going)}
        << QStringLiteral("1 going, 1 maybe, 1 not going, 1 no reply");
    // Guests who are all unknown give no tally, the same as an empty list, and not an empty text.
    QTest::addRow("only unknown") << QList<int>{int(S::unknown), int(S::unknown), int(S::unknown)}
                                  << QStringLiteral("<none>");
    QTest::addRow("no guests") << QList<int>{} << QStringLiteral("<none>");
}

void tst_CardModel::tally()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QString, tally);
    QList<CardGuest> guests;
    for (const int s : statuses)
        guests.append(CardGuest{QStringLiteral("g"), std::nullopt, CardGuest::Status(s)});
    // The marker keeps nullopt apart from an empty string, which a plain value_or(QString()) would
    // blur.
    QCOMPARE(CardGuest::tally(guests).value_or(QStringLiteral("<none>")), tally);
}

void tst_CardModel::chip_data()
{
    QTest::addColumn<CardAnswer>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("symbol");
    // An answer just given says that the calendar is being updated, while the going case below
    // says only "Going", though both share one symbol.
    QTest::addRow("answered yes") << CardAnswer::answered(RSVP::accepted)
                                  << QStringLiteral("Accepted, updating your calendar")
                                  << QStringLiteral("checkmark.circle.fill");
    QTest::addRow("answered no") << CardAnswer::answered(RSVP::declined)
                                 << QStringLiteral("Declined, updating your calendar")
                                 << QStringLiteral("xmark.circle.fill");
    // The answer just given has the filled question mark; the standing maybe further down has the
    // outlined one.
    QTest::addRow("answered maybe") << CardAnswer::answered(RSVP::tentative)
                                    << QStringLiteral("Answered maybe, updating your calendar")
                                    << QStringLiteral("questionmark.circle.fill");
    QTest::addRow("invited") << CardAnswer(CardAnswer::Case::invited)
                             << QStringLiteral("Awaiting your answer") << QStringLiteral("envelope.badge");
    QTest::addRow("optional") << CardAnswer(CardAnswer::Case::optional) << QStringLiteral("Optional")
                              << QStringLiteral("circle.dotted");
    QTest::addRow("going") << CardAnswer(CardAnswer::Case::going) << QStringLiteral("Going")
                           << QStringLiteral("checkmark.circle.fill");
    QTest::addRow("maybe") << CardAnswer(CardAnswer::Case::maybe) << QStringLiteral("You said maybe")
                           << QStringLiteral("questionmark.circle");
    QTest::addRow("declined") << CardAnswer(CardAnswer::Case::declined) << QStringLiteral("You declined")
                              << QStringLiteral("xmark.circle");
    QTest::addRow("canceled") << CardAnswer(CardAnswer::Case::canceled)
                              << QStringLiteral("Canceled by the organizer")
                              << QStringLiteral("exclamationmark.triangle");
    // Empty text in this table means that chip() must return nullopt.
    QTest::addRow("none") << CardAnswer(CardAnswer::Case::none) << QString() << QString();
}

void tst_CardModel::chip()
{
    QFETCH(CardAnswer, answer);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    const std::optional<CardAnswer::Chip> chip = answer.chip();
    // Compares presence first. The return below then leaves the row that has no chip, since
    // reading through an empty optional is undefined.
    QCOMPARE(chip.has_value(), !text.isEmpty());
    if (!chip) return;
    QCOMPARE(chip->text, text);
    QCOMPARE(chip->symbol, symbol);
}

void tst_CardModel::answersCompareByCaseAndAnswer()
{
    QVERIFY(CardAnswer::answered(RSVP::accepted) == CardAnswer::answered(RSVP::accepted));
    // The case is the same on both sides, so the comparison must also look at the RSVP carried
    // along.
    QVERIFY(CardAnswer::answered(RSVP::accepted) != CardAnswer::answered(RSVP::declined));
    // Both mean yes, yet they must differ, because their chips say different things.
    QVERIFY(CardAnswer::answered(RSVP::accepted) != CardAnswer(CardAnswer::Case::going));
    QVERIFY(CardAnswer(CardAnswer::Case::maybe) == CardAnswer(CardAnswer::Case::maybe));
    // A bare `answered` has no answer to carry: it reads as nothing to say.
    QCOMPARE(CardAnswer(CardAnswer::Case::answered).value(), CardAnswer::Case::none);
    QCOMPARE(CardAnswer().value(), CardAnswer::Case::none);
}

void tst_CardModel::guestsCompareAndHashByEveryField()
{
    // The last two values are organizer, true, and me, false. The check further down that sets me
    // to true relies on it being false here.
    const CardGuest base{QStringLiteral("Ann"), QStringLiteral("ann@example.com"), CardGuest::Status::going,
                         true, false};
    QSet<CardGuest> set{base};
    QVERIFY(set.contains(base));
    // Each change starts from a fresh copy of base, so a failed comparison points to a single
    // field.
    CardGuest other = base;
    other.sub.reset();
    QVERIFY(other != base);
    other = base;
    other.me = true;
    QVERIFY(other != base);
    other = base;
    other.status = CardGuest::Status::maybe;
    // The lookup uses both the hash and equality: even if two hashes collided, == would still have
    // to keep the guests apart.
    QVERIFY(!set.contains(other));
    // Only name and sub are given, so the checks below see the defaults of the other fields.
    const CardGuest defaults{QStringLiteral("Bo"), std::nullopt};
    QVERIFY(!defaults.sub);
    QCOMPARE(defaults.status, CardGuest::Status::unknown);
    QVERIFY(!defaults.organizer && !defaults.me);
}

void tst_CardModel::previewDefaults()
{
    // Built with no initializer, so what is checked is what the type itself provides.
    const EventCardPreview preview;
    QVERIFY(preview.guests.isEmpty() && preview.alsoOn.isEmpty());
    QVERIFY(!preview.organizer && !preview.account && !preview.canReply);
}

QTEST_MAIN(tst_CardModel)
#include "tst_CardModel.moc"
