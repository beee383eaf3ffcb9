/*
 * Checks the countdown pill from choosing a meeting to drawing it. MeetingPill::due picks an event
 * from a list, minutes and label turn it into a count and a text, colors and image give its look,
 * and nextChange tells when that result will next differ. Tests pass the fixed moment pillNow as
 * the current time, so events are built as offsets from it. Style and tint come from the stored
 * settings unless they are passed in, so tests that depend on them make a TempHome first.
 */
#include "menubar/clock/MeetingPill.h"
#include "platform/Appearance.h"
#include "platform/Defaults.h"
#include "support/ClockWorld.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimeZone>

using namespace tessel;
using namespace tessel::menubar;

namespace {
// This moment is 40 seconds past a whole minute, so the expected steps of the countdown hold only
// if they are counted from the meeting's start and not from the wall clock's minutes.
const QDateTime pillNow = QDateTime::fromSecsSinceEpoch(1795900000, QTimeZone::utc());

// Both offsets are seconds from pillNow, the end as well, so an event starting 1800 seconds ahead
// or later needs its own end. The title doubles as the id, which keeps events with different
// titles apart.
DayEvent pillMeeting(const QString &title, qint64 startFromNow, qint64 endFromNow = 1800, bool allDay = false)
{
    DayEvent e;
    e.id = title;
    e.title = title;
    e.start = pillNow.addSecs(startFromNow);
    e.end = pillNow.addSecs(endFromNow);
    e.allDay = allDay;
    return e;
}

// Stores the texts as they are, without checking them, so a test can also store names that
// MeetingPill does not know.
void pillChoose(const QString &style, const QString &tint)
{
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::styleKey), style);
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::tintKey), tint);
}
} // namespace

// Which meeting gets the countdown pill, its texts, its colours and its drawing.
class tst_MeetingPill : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::pinClockWorld(); }
    void window_data();
    void window();
    void firstInListWins();
    void nextChange_data();
    void nextChange();
    void minutesAndTexts_data();
    void minutesAndTexts();
    void warmTint_data();
    void warmTint();
    void otherTints();
    void titleCuts_data();
    void titleCuts();
    void settingsFallBack();
    void styleOrTintChangesLabel();
    void imageSizes();
};

// The pill is due from 900 seconds before the start to 300 seconds after it, both ends included,
// provided the meeting has not ended and is not an all-day event.
void tst_MeetingPill::window_data()
{
    QTest::addColumn<qint64>("start"); // seconds from now
    QTest::addColumn<qint64>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("due");
    QTest::addRow("900 s before the start") << qint64(900) << qint64(3600) << false << true;
    QTest::addRow("901 s before the start") << qint64(901) << qint64(3600) << false << false;
    QTest::addRow("300 s after the start, still running") << qint64(-300) << qint64(600) << false << true;
    QTest::addRow("301 s after the start") << qint64(-301) << qint64(600) << false << false;
    // Only 60 seconds into the meeting, so the start alone would allow the pill; an end equal to
    // now already counts as over.
    QTest::addRow("end equal to now") << qint64(-60) << qint64(0) << false << false;
    // Its start lies inside the window, so it is the all-day flag that rules it out.
    QTest::addRow("all-day starting now") << qint64(0) << qint64(86400) << true << false;
    QTest::addRow("at the start") << qint64(0) << qint64(1800) << false << true;
}

void tst_MeetingPill::window()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(bool, allDay);
    QFETCH(bool, due);
    QCOMPARE(MeetingPill::due({pillMeeting(QStringLiteral("M"), start, end, allDay)}, pillNow).has_value(),
             due);
}

void tst_MeetingPill::firstInListWins()
{
    // The meeting 600 seconds away stands before the one 60 seconds away on purpose: list order
    // decides, not the nearer start, so whoever builds the list settles which meeting is shown.
    const QList<DayEvent> events{pillMeeting(QStringLiteral("later"), 600),
                                 pillMeeting(QStringLiteral("sooner"), 60),
                                 pillMeeting(QStringLiteral("all day"), 0, 86400, true)};
    QCOMPARE(MeetingPill::due(events, pillNow)->title, QStringLiteral("later"));
    // An all-day event at the front is passed over and the search goes on to the next entry.
    QCOMPARE(MeetingPill::due({events.at(2), events.at(1)}, pillNow)->title, QStringLiteral("sooner"));
    QVERIFY(!MeetingPill::due({}, pillNow));
}

// Times are in milliseconds here, since leaving the window is exact to one millisecond.
void tst_MeetingPill::nextChange_data()
{
    QTest::addColumn<qint64>("start"); // ms from now
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("next"); // ms from now, -1: none
    // The window opens 900 seconds before the start: 3600000 - 900000 = 2700000.
    QTest::addRow("an hour ahead: the window opens") << qint64(3600000) << qint64(5400000) << qint64(2700000);
    // 630 seconds round up to 11 minutes. The count drops to 10 when 600 seconds are left, which
    // is 30 seconds from now.
    QTest::addRow("10:30 ahead: 11 min until 10:00 ahead")
        << qint64(630000) << qint64(2000000) << qint64(30000);
    // Exactly 600 seconds already read 10, so the next step comes a full minute later, at 540
    // seconds.
    QTest::addRow("10:00 ahead: 10 min until 9:00 ahead")
        << qint64(600000) << qint64(2000000) << qint64(60000);
    QTest::addRow("0:20 ahead: 1 min until the start") << qint64(20000) << qint64(2000000) << qint64(20000);
    // The 300th second still belongs to the window, so the pill goes one millisecond after it:
    // 300001 - 1000 = 299001.
    QTest::addRow("started: it leaves 300 s after the start")
        << qint64(-1000) << qint64(2000000) << qint64(299001);
    // The end is not part of the window, so the change falls on the end itself with no extra
    // millisecond.
    QTest::addRow("started: it leaves at an earlier end") << qint64(-1000) << qint64(60000) << qint64(60000);
    QTest::addRow("over") << qint64(-400000) << qint64(2000000) << qint64(-1);
}

void tst_MeetingPill::nextChange()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, next);
    DayEvent e = pillMeeting(QStringLiteral("M"), 0);
    // pillMeeting takes whole seconds, so start and end are set again in milliseconds.
    e.start = pillNow.addMSecs(start);
    e.end = pillNow.addMSecs(end);
    const std::optional<QDateTime> change = MeetingPill::nextChange({e}, pillNow);
    QCOMPARE(change ? pillNow.msecsTo(*change) : qint64(-1), next);
    // With no change ahead there is no instant to compare around.
    if (!change) return;
    // The pill as drawn is the same until then, and not at that instant.
    const auto shown = [&e](const QDateTime &at) {
        const std::optional<DayEvent> due = MeetingPill::due({e}, at);
        return due ? MeetingPill::label(*due, MeetingPill::minutes(*due, at), MeetingPill::Style::twoLayers,
                                        MeetingPill::Tint::gold)
                   : QString();
    };
    // One millisecond earlier the pill must still look as it does now, so nextChange may not be
    // late; the line after it shows that it is not early either.
    QCOMPARE(shown(change->addMSecs(-1)), shown(pillNow));
    QVERIFY(shown(*change) != shown(pillNow));
    // An all-day event never moves it.
    QVERIFY(!MeetingPill::nextChange({pillMeeting(QStringLiteral("day"), 60, 86400, true)}, pillNow));
}

// Minutes are rounded up: 841 seconds are just over 14 minutes and read 15. After the start the
// same rounding takes -90 seconds, or -1.5 minutes, to -1, and zero or less reads as now. The
// label also ends in the style and tint names, which the spoken text leaves out.
void tst_MeetingPill::minutesAndTexts_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("spoken");
    QTest::addRow("14 min 1 s reads 15")
        << qint64(14 * 60 + 1) << QStringLiteral("Standup") << 15
        << QStringLiteral("Standup, in 15 min|twoLayers|gold") << QStringLiteral("Standup, in 15 minutes");
    QTest::addRow("59 s reads 1") << qint64(59) << QStringLiteral("Standup") << 1
                                  << QStringLiteral("Standup, in 1 min|twoLayers|gold")
                                  << QStringLiteral("Standup, in 1 minutes");
    QTest::addRow("at the start reads now")
        << qint64(0) << QStringLiteral("Standup") << 0 << QStringLiteral("Standup, now|twoLayers|gold")
        << QStringLiteral("Standup, now");
    QTest::addRow("after the start reads now")
        << qint64(-90) << QStringLiteral("Standup") << -1 << QStringLiteral("Standup, now|twoLayers|gold")
        << QStringLiteral("Standup, now");
    // The replacement is made for the label and the spoken text alike.
    QTest::addRow("an empty title is Meeting")
        << qint64(300) << QString() << 5 << QStringLiteral("Meeting, in 5 min|twoLayers|gold")
        << QStringLiteral("Meeting, in 5 minutes");
}

void tst_MeetingPill::minutesAndTexts()
{
    QFETCH(qint64, start);
    QFETCH(QString, title);
    QFETCH(int, minutes);
    QFETCH(QString, label);
    QFETCH(QString, spoken);
    // Nothing is stored in this home, so the labels end in the default twoLayers and gold.
    test::TempHome home;
    const DayEvent e = pillMeeting(title, start);
    QCOMPARE(MeetingPill::minutes(e, pillNow), minutes);
    QCOMPARE(MeetingPill::label(e, pillNow), label);
    QCOMPARE(MeetingPill::spoken(e, pillNow), spoken);
}

// The rows stand on both sides of each step: more than 10 minutes is gold, 10 down to 3 is amber,
// and 2 or less is red, also once the meeting has started.
void tst_MeetingPill::warmTint_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("ink");
    const QColor gold(201, 164, 104), goldInk(20, 16, 5), amber(232, 135, 58), amberInk(26, 13, 2),
        red(217, 58, 43), white(255, 255, 255);
    QTest::addRow("11 is gold") << 11 << gold << goldInk;
    QTest::addRow("10 is amber") << 10 << amber << amberInk;
    QTest::addRow("3 is amber") << 3 << amber << amberInk;
    QTest::addRow("2 is red") << 2 << red << white;
    QTest::addRow("0 is red") << 0 << red << white;
    QTest::addRow("after the start is red") << -4 << red << white;
}

void tst_MeetingPill::warmTint()
{
    QFETCH(int, minutes);
    QFETCH(QColor, fill);
    QFETCH(QColor, ink);
    const MeetingPill::Colors c = MeetingPill::colors(MeetingPill::Tint::warm, minutes);
    // The fill is an optional because the clear tint has none; the ink is always a colour.
    QCOMPARE(c.fill, std::optional<QColor>(fill));
    QCOMPARE(c.ink, ink);
}

void tst_MeetingPill::otherTints()
{
    // One minute would be red in the warm tint; plain gold does not follow the countdown.
    QCOMPARE(MeetingPill::colors(MeetingPill::Tint::gold, 1).fill,
             std::optional<QColor>(QColor(201, 164, 104)));
    {
        // The inner block ends this scope before the dark one below is made, so the two
        // appearances do not overlap.
        const Appearance::Scope light(false);
        QCOMPARE(MeetingPill::colors(MeetingPill::Tint::graphite, 5).fill,
                 std::optional<QColor>(QColor(58, 60, 66)));
        QCOMPARE(MeetingPill::colors(MeetingPill::Tint::graphite, 5).ink, QColor(255, 255, 255));
        QVERIFY(!MeetingPill::colors(MeetingPill::Tint::clear, 5).fill);
        QCOMPARE(MeetingPill::colors(MeetingPill::Tint::clear, 5).ink, Appearance::shared().labelColor());
    }
    const Appearance::Scope dark(true);
    QCOMPARE(MeetingPill::colors(MeetingPill::Tint::graphite, 5).fill,
             std::optional<QColor>(QColor(214, 212, 220)));
    QCOMPARE(MeetingPill::colors(MeetingPill::Tint::graphite, 5).ink, QColor(23, 24, 27));
    // Lightness 255 means white whatever the alpha, so a translucent label colour passes too.
    QCOMPARE(MeetingPill::colors(MeetingPill::Tint::clear, 5).ink.lightness(), 255);
}

// The ellipsis counts towards the limit: 21 letters with a limit of 20 keep 19 and gain one
// character. A text exactly as long as the limit is left alone.
void tst_MeetingPill::titleCuts_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("expected");
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QTest::addRow("20 of 20 stays whole") << 20 << 20 << alphabet.left(20);
    QTest::addRow("21 of 20 cuts to 19 and an ellipsis") << 21 << 20 << alphabet.left(19) + QChar(0x2026);
    QTest::addRow("24 of 24 stays whole") << 24 << 24 << alphabet.left(24);
    QTest::addRow("25 of 24 cuts to 23 and an ellipsis") << 25 << 24 << alphabet.left(23) + QChar(0x2026);
}

void tst_MeetingPill::titleCuts()
{
    QFETCH(int, length);
    QFETCH(int, limit);
    QFETCH(QString, expected);
    QCOMPARE(MeetingPill::shortened(QStringLiteral("abcdefghijklmnopqrstuvwxyz").left(length), limit),
             expected);
    // A character is what a person sees: an accented letter made of two code points counts once.
    const QString accented = QStringLiteral("e\u0301").repeated(21);
    // The text holds 42 code units but 21 visible characters, so a limit of 21 leaves it whole.
    // Cutting by code units would shorten it here and could part a letter from its accent.
    QCOMPARE(MeetingPill::shortened(accented, 21), accented);
    QCOMPARE(MeetingPill::shortened(accented, 20), QStringLiteral("e\u0301").repeated(19) + QChar(0x2026));
}

void tst_MeetingPill::settingsFallBack()
{
    test::TempHome home;
    // With nothing stored, the defaults are twoLayers and gold.
    QCOMPARE(MeetingPill::style(), MeetingPill::Style::twoLayers);
    QCOMPARE(MeetingPill::tint(), MeetingPill::Tint::gold);
    pillChoose(QStringLiteral("minutesOnly"), QStringLiteral("clear"));
    QCOMPARE(MeetingPill::style(), MeetingPill::Style::minutesOnly);
    QCOMPARE(MeetingPill::tint(), MeetingPill::Tint::clear);
    // Names are matched with their case, so a capital M is as unknown as a tint that does not
    // exist, and both settings return to their defaults.
    pillChoose(QStringLiteral("MinutesOnly"), QStringLiteral("red"));
    QCOMPARE(MeetingPill::style(), MeetingPill::Style::twoLayers);
    QCOMPARE(MeetingPill::tint(), MeetingPill::Tint::gold);
    // A stored number is not taken as a position in the list of styles.
    Defaults::standard().setValue(QString::fromLatin1(MeetingPill::styleKey), 2);
    QCOMPARE(MeetingPill::style(), MeetingPill::Style::twoLayers);
}

// Title and minutes stay the same throughout, so only the names at the end of the label can
// differ. Code that compares labels therefore notices a new style or tint as well as a new text.
void tst_MeetingPill::styleOrTintChangesLabel()
{
    test::TempHome home;
    const DayEvent e = pillMeeting(QStringLiteral("Review"), 300);
    const QString before = MeetingPill::label(e, pillNow);
    pillChoose(QStringLiteral("minutesFirst"), QStringLiteral("gold"));
    const QString styled = MeetingPill::label(e, pillNow);
    QVERIFY(styled != before);
    QVERIFY(styled.endsWith(QStringLiteral("|minutesFirst|gold")));
    pillChoose(QStringLiteral("minutesFirst"), QStringLiteral("graphite"));
    QVERIFY(MeetingPill::label(e, pillNow) != styled);
}

void tst_MeetingPill::imageSizes()
{
    test::TempHome home;
    const DayEvent e = pillMeeting(QStringLiteral("Review"), 300);
    pillChoose(QStringLiteral("twoLayers"), QStringLiteral("gold"));
    // Style and tint are not arguments of this call, so each image must be made after its own
    // pillChoose and before the next one.
    const QImage filled = MeetingPill::image(e, pillNow, 13);
    pillChoose(QStringLiteral("twoLayers"), QStringLiteral("clear"));
    const QImage clear = MeetingPill::image(e, pillNow, 13);
    // Sizes are compared in points, with the device pixel ratio divided out, while pixelColor
    // below takes real pixels.
    QCOMPARE(filled.deviceIndependentSize().height(), 22.0);
    // Margins of 8 a side with a fill, 2 without.
    QCOMPARE(filled.deviceIndependentSize().width() - clear.deviceIndependentSize().width(), 12.0);
    // The top row tells the two apart: a fill reaches the upper edge, and without one the pixel
    // stays transparent.
    QCOMPARE(clear.pixelColor(clear.width() / 2, 0).alpha(), 0);
    QVERIFY(filled.pixelColor(filled.width() / 2, 0).alpha() > 0);

    pillChoose(QStringLiteral("minutesOnly"), QStringLiteral("gold"));
    const QImage onlyMinutes = MeetingPill::image(e, pillNow, 13);
    pillChoose(QStringLiteral("minutesFirst"), QStringLiteral("gold"));
    const QImage withTitle = MeetingPill::image(e, pillNow, 13);
    QCOMPARE(onlyMinutes.deviceIndependentSize().height(), 22.0);
    // Both styles keep the height of 22, so the title shows only in the width.
    QVERIFY(withTitle.deviceIndependentSize().width() > onlyMinutes.deviceIndependentSize().width());
    // The minutes styles fill only the capsule, 16 points high at size 13: the top rows stay clear.
    QCOMPARE(withTitle.pixelColor(withTitle.width() / 4, 1).alpha(), 0);
}

QTEST_MAIN(tst_MeetingPill)
#include "tst_MeetingPill.moc"
