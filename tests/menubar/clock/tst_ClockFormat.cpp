/*
 * Checks the clock format from stored pattern to drawn run. Patterns are decoded into ClockToken
 * values, tokens give their text for a moment and a time zone, and a ClockFormat strings tokens
 * together, loads and saves them as an array of patterns, and turns them into text and image runs.
 * The storage tests share Defaults::standard() and the Diag log, so each makes a TempHome before
 * it writes settings, and log lines are counted as a difference. Loading tries the stored array
 * first, then Brimwell's format, then the built-in one.
 */
#include "kits/diagnostics/Diag.h"
#include "menubar/clock/ClockFormat.h"
#include "platform/Defaults.h"
#include "support/BrimwellStandIn.h"
#include "support/ClockWorld.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;
using namespace tessel::menubar;
using Kind = ClockToken::Kind;

namespace {
const QString formatKey = QString::fromLatin1(ClockFormat::key);
// Has to match the logged message exactly; with any other wording the count would stay the same
// after an import.
const QString importLine = QStringLiteral("menu bar clock: Brimwell's format imported");

// Callers take this count before loading and compare it afterwards, so lines logged by earlier
// tests do not disturb the result.
int importLines()
{
    return int(Diag::lines().count(importLine));
}
} // namespace

// The clock's token language, its texts, its presets and how the format is stored and imported.
class tst_ClockFormat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void decode_data();
    void decode();
    void encodedRoundTrip();
    void tokenTexts_data();
    void tokenTexts();
    void presetsReadAsNamed_data();
    void presetsReadAsNamed();
    void load_data();
    void load();
    void brimwellFormatImportedOnce();
    void brimwellFallsBackWithoutUsableFormat();
    void saveWritesPatterns();
    void attributedRuns();
    void showsSeconds();
};

// An empty optional means the pattern is rejected. That differs from a token whose text is empty,
// as the first two rows show.
void tst_ClockFormat::decode_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<std::optional<ClockToken>>("expected");
    // The one apostrophe cannot serve as both the opening and the closing quote.
    QTest::addRow("a lone apostrophe is no token") << QStringLiteral("'") << std::optional<ClockToken>();
    QTest::addRow("two apostrophes are an empty literal")
        << QStringLiteral("''") << std::optional<ClockToken>(ClockToken::literal(QString()));
    // Only the outermost pair is taken off, so the apostrophe in the middle needs no escaping.
    QTest::addRow("inner apostrophes stay in the literal")
        << QStringLiteral("'it's'") << std::optional<ClockToken>(ClockToken::literal(QStringLiteral("it's")));
    QTest::addRow("HH is hour24Padded")
        << QStringLiteral("HH") << std::optional<ClockToken>(Kind::hour24Padded);
    QTest::addRow("hh is hour12Padded")
        << QStringLiteral("hh") << std::optional<ClockToken>(Kind::hour12Padded);
    QTest::addRow("a-lower is ampmLower")
        << QStringLiteral("a-lower") << std::optional<ClockToken>(Kind::ampmLower);
    // Case carries meaning: mm is the minute and HH and hh are different hours, so a near miss is
    // rejected instead of being read as its neighbour.
    QTest::addRow("a case variant is no token") << QStringLiteral("MM") << std::optional<ClockToken>();
    QTest::addRow("A for a is no token") << QStringLiteral("A") << std::optional<ClockToken>();
    QTest::addRow("YYYY for yyyy is no token") << QStringLiteral("YYYY") << std::optional<ClockToken>();
    // A second accepted name for the glyph. It is read but not written back: encoded() gives
    // icon-calendar-day.
    QTest::addRow("the coloured glyph name is the glyph")
        << QStringLiteral("icon-calendar-color-fill-day") << std::optional<ClockToken>(Kind::calendarGlyph);
    QTest::addRow("a word is no token") << QStringLiteral("hello") << std::optional<ClockToken>();
    QTest::addRow("empty is no token") << QString() << std::optional<ClockToken>();
}

void tst_ClockFormat::decode()
{
    QFETCH(QString, pattern);
    QFETCH(std::optional<ClockToken>, expected);
    // Presence is compared first, because QCOMPARE leaves the function on a mismatch and the
    // dereferences below then have a value to work on.
    QCOMPARE(ClockToken::decode(pattern).has_value(), expected.has_value());
    if (expected) {
        QVERIFY(*ClockToken::decode(pattern) == *expected);
        // Equality already covers the text; comparing it separately makes a failure print both
        // strings.
        QCOMPARE(ClockToken::decode(pattern)->literalText(), expected->literalText());
    }
}

void tst_ClockFormat::encodedRoundTrip()
{
    // Walks the kinds by number, so it relies on them running from 0 to calendarGlyph without
    // gaps. A kind added after calendarGlyph would not be visited.
    for (int k = 0; k <= int(Kind::calendarGlyph); ++k) {
        const ClockToken token{Kind(k)};
        const auto back = ClockToken::decode(token.encoded());
        // The test for a value comes before the dereference, and the message names the pattern
        // that failed to come back.
        QVERIFY2(back && *back == token, qPrintable(token.encoded()));
    }
    // Decoding and encoding again changes this pattern, since the glyph's two names end in one
    // stored form.
    QCOMPARE(ClockToken::decode(QStringLiteral("icon-calendar-color-fill-day"))->encoded(),
             QStringLiteral("icon-calendar-day"));
    // Spaces and bars survive because the whole text is kept between apostrophes.
    QCOMPARE(ClockToken::literal(QStringLiteral(" || ")).encoded(), QStringLiteral("' || '"));
    // Equality has to look at a literal's text and not just its kind, or the format comparisons in
    // the import test would accept a wrong separator.
    QVERIFY(!(ClockToken::literal(QStringLiteral("a")) == ClockToken::literal(QStringLiteral("b"))));
}

// The kind travels as an int column and is cast back to Kind in tokenTexts.
void tst_ClockFormat::tokenTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    const auto at = test::clockWorldAt;
    // On the 12-hour clock both midnight and noon read 12, not 0; from 13:00 on 12 is taken off,
    // so 13:05 gives 1.
    QTest::addRow("hour12 at 00:30 is 12")
        << int(Kind::hour12) << at(2026, 11, 28, 0, 30, 0) << QStringLiteral("12");
    QTest::addRow("hour12 at 12:30 is 12")
        << int(Kind::hour12) << at(2026, 11, 28, 12, 30, 0) << QStringLiteral("12");
    QTest::addRow("hour12 at 13:05 is 1")
        << int(Kind::hour12) << at(2026, 11, 28, 13, 5, 0) << QStringLiteral("1");
    QTest::addRow("hour12Padded at 13:05 is 01")
        << int(Kind::hour12Padded) << at(2026, 11, 28, 13, 5, 0) << QStringLiteral("01");
    QTest::addRow("hour24 at 09:05 is 9")
        << int(Kind::hour24) << at(2026, 11, 28, 9, 5, 0) << QStringLiteral("9");
    QTest::addRow("hour24Padded at 09:05 is 09")
        << int(Kind::hour24Padded) << at(2026, 11, 28, 9, 5, 0) << QStringLiteral("09");
    QTest::addRow("minute pads") << int(Kind::minute) << at(2026, 11, 28, 9, 5, 0) << QStringLiteral("05");
    QTest::addRow("second pads") << int(Kind::second) << at(2026, 11, 28, 9, 5, 7) << QStringLiteral("07");
    // The halves of the day begin at 00:00 and 12:00 exactly: noon is already PM and midnight
    // already AM.
    QTest::addRow("ampmUpper at 12:00 is PM")
        << int(Kind::ampmUpper) << at(2026, 11, 28, 12, 0, 0) << QStringLiteral("PM");
    QTest::addRow("ampmUpper at 00:00 is AM")
        << int(Kind::ampmUpper) << at(2026, 11, 28, 0, 0, 0) << QStringLiteral("AM");
    QTest::addRow("ampmLower at 19:05 is pm")
        << int(Kind::ampmLower) << at(2026, 11, 28, 19, 5, 0) << QStringLiteral("pm");
    QTest::addRow("monthAbbr") << int(Kind::monthAbbr) << at(2026, 11, 28, 19, 5, 0) << QStringLiteral("Nov");
    QTest::addRow("monthFull") << int(Kind::monthFull) << at(2026, 11, 28, 19, 5, 0)
                               << QStringLiteral("November");
    // The eighth of March has a one-digit month and day, which shows that neither is padded.
    QTest::addRow("monthNumber") << int(Kind::monthNumber) << at(2026, 3, 8, 19, 5, 0) << QStringLiteral("3");
    QTest::addRow("dayOfMonth") << int(Kind::dayOfMonth) << at(2026, 3, 8, 19, 5, 0) << QStringLiteral("8");
    QTest::addRow("weekdayAbbr") << int(Kind::weekdayAbbr) << at(2026, 11, 28, 19, 5, 0)
                                 << QStringLiteral("Sat");
    QTest::addRow("weekdayFull") << int(Kind::weekdayFull) << at(2026, 11, 29, 19, 5, 0)
                                 << QStringLiteral("Sunday");
    QTest::addRow("year without grouping")
        << int(Kind::year) << at(2026, 11, 28, 19, 5, 0) << QStringLiteral("2026");
    // US week rules: weeks start on Sunday, 1 January's week is week 1.
    QTest::addRow("weekNumber on 28 November 2026")
        << int(Kind::weekNumber) << at(2026, 11, 28, 19, 5, 0) << QStringLiteral("48");
    QTest::addRow("weekNumber on 3 January 2026")
        << int(Kind::weekNumber) << at(2026, 1, 3, 12, 0, 0) << QStringLiteral("1");
}

void tst_ClockFormat::tokenTexts()
{
    QFETCH(int, kind);
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    // The expected text is wrapped in an optional, so a token that gives no text fails the
    // comparison instead of being dereferenced.
    QCOMPARE(ClockToken(Kind(kind)).text(when, QTimeZone::systemTimeZone()),
             std::optional<QString>(expected));
}

// The index is part of what is tested: the default is the first preset, and other tests pick the
// 24-hour one by position 3, so reordering the presets breaks them.
void tst_ClockFormat::presetsReadAsNamed_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("plain");
    QTest::addRow("yours") << 0 << QStringLiteral("yours") << QStringLiteral("7:05PM || Nov 28");
    QTest::addRow("apple") << 1 << QStringLiteral("apple") << QStringLiteral("28 Sat Nov 28  7:05 PM");
    QTest::addRow("time") << 2 << QStringLiteral("time") << QStringLiteral("7:05 PM 28");
    // The first 28 comes from the d token and the second from the glyph. The preset's name,
    // checked below, has it once.
    QTest::addRow("24h") << 3 << QStringLiteral("24h") << QStringLiteral("19:05  Sat 28 28");
}

void tst_ClockFormat::presetsReadAsNamed()
{
    QFETCH(int, index);
    QFETCH(QString, id);
    QFETCH(QString, plain);
    const ClockPreset preset = ClockFormat::presets().at(index);
    QCOMPARE(preset.id, id);
    // The glyph reads as the day of the month in the plain text.
    QCOMPARE(preset.format.plainText(test::clockWorldAt(2026, 11, 28, 19, 5), QTimeZone::systemTimeZone()),
             plain);
    QVERIFY(ClockFormat::tamselDefault() == ClockFormat::presets().first().format);
    QCOMPARE(ClockFormat::presets().at(0).name, QStringLiteral("7:05PM || Nov 28"));
    QCOMPARE(ClockFormat::presets().at(3).name, QStringLiteral("19:05  Sat 28"));
}

void tst_ClockFormat::load_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("expected"); // encoded patterns of the loaded format
    // Taken from the default format itself, so these rows keep holding if the built-in tokens
    // change.
    const QStringList builtIn = [] {
        QStringList out;
        for (const ClockToken &t : ClockFormat::tamselDefault().tokens)
            out << t.encoded();
        return out;
    }();
    // One bad pattern costs only itself: of three entries, hh and 'x' remain in their order.
    QTest::addRow("undecodable patterns are dropped")
        << QVariant(QVariantList{QStringLiteral("hh"), QStringLiteral("banana"), QStringLiteral("'x'")})
        << QStringList{QStringLiteral("hh"), QStringLiteral("'x'")};
    // A wrong type is stricter than a wrong pattern: h alone would decode, but the 5 makes the
    // whole array unusable.
    QTest::addRow("an array holding a number counts as absent")
        << QVariant(QVariantList{QStringLiteral("h"), 5}) << builtIn;
    // saveWritesPatterns shows that an empty format is stored as an empty array; loading that
    // array gives the built-in format, not an empty one.
    QTest::addRow("an empty array counts as absent") << QVariant(QVariantList{}) << builtIn;
    QTest::addRow("an array of nothing decodable counts as absent")
        << QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("'")}) << builtIn;
    QTest::addRow("a text is not an array") << QVariant(QStringLiteral("h:mm")) << builtIn;
    QTest::addRow("nothing stored") << QVariant() << builtIn;
}

// No Brimwell settings are written here, so an absent format leads to the built-in one.
void tst_ClockFormat::load()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);
    test::TempHome home;
    Defaults::standard().setValue(formatKey, stored);
    QStringList got;
    for (const ClockToken &t : ClockFormat::load(Defaults::standard()).tokens)
        got << t.encoded();
    QCOMPARE(got, expected);
}

void tst_ClockFormat::brimwellFormatImportedOnce()
{
    test::TempHome home;
    // A stored array with a number counts as absent, so the import runs.
    Defaults::standard().setValue(formatKey, QVariantList{QStringLiteral("h"), 1});
    test::BrimwellStandIn::writeDefaults(
        {{QStringLiteral("clockFormat"),
          QVariantList{QStringLiteral("h"), QStringLiteral("':'"), QStringLiteral("mm"),
                       QStringLiteral("icon-calendar-color-fill-day")}}});
    // Must be read before the first load, which is the call that logs.
    const int before = importLines();
    const ClockFormat first = ClockFormat::load(Defaults::standard());
    // The outer parentheses keep the commas inside the braces from splitting the macro's argument.
    QVERIFY(first == (ClockFormat{{Kind::hour12, ClockToken::literal(QStringLiteral(":")), Kind::minute,
                                   Kind::calendarGlyph}}));
    // The import also stores what it read, re-encoded, so the glyph appears under its written name
    // and not under the one Brimwell used.
    QCOMPARE(Defaults::standard().value(formatKey).toStringList(),
             (QStringList{QStringLiteral("h"), QStringLiteral("':'"), QStringLiteral("mm"),
                          QStringLiteral("icon-calendar-day")}));
    QCOMPARE(importLines(), before + 1);

    // The stored array is now usable, so this load takes it and logs nothing; the count stays one
    // above the start.
    const ClockFormat second = ClockFormat::load(Defaults::standard());
    QVERIFY(second == first);
    QCOMPARE(importLines(), before + 1);
}

// Brimwell's only pattern decodes to nothing, so the default is returned without being stored or
// logged. The key stays absent, and the default is not recorded as if it had been chosen.
void tst_ClockFormat::brimwellFallsBackWithoutUsableFormat()
{
    test::TempHome home;
    test::BrimwellStandIn::writeDefaults(
        {{QStringLiteral("clockFormat"), QVariantList{QStringLiteral("nope")}}});
    const int before = importLines();
    QVERIFY(ClockFormat::load(Defaults::standard()) == ClockFormat::tamselDefault());
    QCOMPARE(importLines(), before);
    QVERIFY(!Defaults::standard().contains(formatKey));
}

void tst_ClockFormat::saveWritesPatterns()
{
    test::TempHome home;
    ClockFormat::presets().at(3).format.save(Defaults::standard());
    QCOMPARE(Defaults::standard().value(formatKey).toStringList(),
             (QStringList{QStringLiteral("HH"), QStringLiteral("':'"), QStringLiteral("mm"),
                          QStringLiteral("'  '"), QStringLiteral("EEE"), QStringLiteral("' '"),
                          QStringLiteral("d"), QStringLiteral("' '"), QStringLiteral("icon-calendar-day")}));
    ClockFormat{}.save(Defaults::standard());
    // An absent value also turns into an empty list, so the type check is what proves that an
    // empty array was written over the preset.
    QCOMPARE(Defaults::standard().value(formatKey).typeId(), int(QMetaType::QVariantList));
    QVERIFY(Defaults::standard().value(formatKey).toList().isEmpty());
}

void tst_ClockFormat::attributedRuns()
{
    QImage pill(40, 22, QImage::Format_ARGB32_Premultiplied);
    pill.fill(Qt::red);
    const QDateTime when = test::clockWorldAt(2026, 11, 28, 19, 5);
    // With no tokens only the pill's part is left: its image, then a space that sets it off from
    // what follows.
    const BarText pillOnly = ClockFormat{}.attributed(when, QTimeZone::systemTimeZone(), pill);
    QCOMPARE(pillOnly.runs().size(), 2);
    QVERIFY(pillOnly.runs().at(0).isImage());
    QCOMPARE(pillOnly.runs().at(1).text, QStringLiteral(" "));

    // Without a pill its two runs are missing, so the runs match the tokens one for one and the
    // first is the hour.
    const BarText yours =
        ClockFormat::tamselDefault().attributed(when, QTimeZone::systemTimeZone(), std::nullopt);
    QStringList texts;
    for (const BarRun &run : yours.runs())
        texts << (run.isImage() ? QStringLiteral("[tile]") : run.text);
    QCOMPARE(texts, (QStringList{QStringLiteral("7"), QStringLiteral(":"), QStringLiteral("05"),
                                 QStringLiteral("PM"), QStringLiteral(" || "), QStringLiteral("Nov"),
                                 QStringLiteral(" "), QStringLiteral("[tile]")}));
    // Text is lowered a point; the tile is 16 points and centred on the cap height, half a point low.
    QCOMPARE(yours.runs().first().baselineOffset, -1.0);
    const BarRun tile = yours.runs().last();
    QCOMPARE(tile.bounds.size(), QSizeF(16, 16));
    // With a cap height of 10, for example, this gives (10 - 16) / 2 - 0.5 = -3.5.
    QCOMPARE(tile.bounds.y(), (QFontMetricsF(yours.runs().first().font).capHeight() - 16) / 2 - 0.5);

    // Here the order is reversed: a run marked as not attributed comes first and the image second.
    const BarText beside = ClockFormat{}.attributedPillOnly(pill);
    QCOMPARE(beside.runs().size(), 2);
    QVERIFY(!beside.runs().at(0).attributed);
    QVERIFY(beside.runs().at(1).isImage());
}

void tst_ClockFormat::showsSeconds()
{
    QVERIFY(!ClockFormat::tamselDefault().showsSeconds());
    QVERIFY((ClockFormat{{Kind::hour24, Kind::second}}).showsSeconds());
}

QTEST_MAIN(tst_ClockFormat)
#include "tst_ClockFormat.moc"
