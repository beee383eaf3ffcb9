/*
 * Checks how a calendar's colour is chosen: a stored override first, then the colour from the
 * database, then the fixed blue 0x0A64D8. Overrides live in Defaults as one map under
 * "calendars.colorOverride", and the tests write that key directly to imitate damaged or
 * hand-edited settings. Each test that touches the record creates its TempHome before the first
 * access, and the object stays alive until the test ends. The palette, the conversion from a
 * number to a colour and nilIfEmpty are checked on their own, without storage.
 */
#include "calendar/look/CalendarColors.h"
#include "calendar/model/CalendarSource.h"
#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "support/FakeCalendarSource.h"
#include "support/TempHome.h"

#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

class tst_CalendarColors : public QObject
{
    Q_OBJECT
private slots:
    void paletteHoldsTwelveColoursInOrder();
    void databaseColour_data();
    void databaseColour();
    void overrideWinsAndRemovalRestores();
    void malformedRecordReadsEmpty_data();
    void malformedRecordReadsEmpty();
    void setReplacesUnreadableRecord();
    void colorFromHexIgnoresHighByte();
    void nilIfEmpty();
};

void tst_CalendarColors::paletteHoldsTwelveColoursInOrder()
{
    const auto &palette = CalendarColors::palette();
    // Stops the test before at(5) and last() if the palette has another length.
    QCOMPARE(palette.size(), 12);
    // The outer parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    QCOMPARE(palette.first(), (CalendarColors::PaletteColor{QStringLiteral("Red"), 0xE0463A}));
    QCOMPARE(palette.at(5), (CalendarColors::PaletteColor{QStringLiteral("Blue"), 0x2F7FD8}));
    QCOMPARE(palette.last(), (CalendarColors::PaletteColor{QStringLiteral("Gold"), 0xB8902F}));
}

void tst_CalendarColors::databaseColour_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<quint32>("hex");
    QTest::addRow("pure red") << QColor(255, 0, 0) << quint32(0xFF0000);
    // 0.5 * 255 is 127.5, which has to become 128 (0x80); cutting off the fraction would give
    // 0x7F.
    QTest::addRow("red component 0.5 rounds up to 0x80") << QColor::fromRgbF(0.5f, 0, 0) << quint32(0x800000);
    QTest::addRow("alpha is dropped") << QColor(0x12, 0x34, 0x56, 10) << quint32(0x123456);
    // Hue 120 at full saturation and value is pure green, so the components must be read as RGB
    // whatever model the colour was built in.
    QTest::addRow("a colour in another model is converted")
        << QColor::fromHsv(120, 255, 255) << quint32(0x00FF00);
    // A default-constructed QColor is invalid, which is not the same as black, so it must not come
    // out as 0x000000.
    QTest::addRow("no colour gives the fallback") << QColor() << quint32(0x0A64D8);
}

void tst_CalendarColors::databaseColour()
{
    QFETCH(QColor, color);
    QFETCH(quint32, hex);
    test::TempHome home;
    // No override is stored here, so the calendar overload and the plain colour overload must
    // agree.
    const CalendarRef calendar = test::calendarRef(QStringLiteral("work"), {}, {}, color);
    QCOMPARE(CalendarColors::hex(&calendar), hex);
    QCOMPARE(CalendarColors::hex(color), hex);
}

void tst_CalendarColors::overrideWinsAndRemovalRestores()
{
    test::TempHome home;
    // The cast gives the null the pointer type and so picks the calendar overload; no calendar
    // means the fallback colour.
    QCOMPARE(CalendarColors::hex(static_cast<const CalendarRef *>(nullptr)), quint32(0x0A64D8));
    const CalendarRef calendar = test::calendarRef(QStringLiteral("work"), {}, {}, QColor(0xE0, 0x46, 0x3A));
    CalendarColors::set(QStringLiteral("work"), 0x123456);
    QCOMPARE(CalendarColors::hex(&calendar), quint32(0x123456));
    // The record maps the calendar's id to a signed 64-bit number. The malformed-record rows rely
    // on that type when they store a double or a text instead.
    QCOMPARE(Defaults::standard().value(QStringLiteral("calendars.colorOverride")).toMap(),
             (QVariantMap{{QStringLiteral("work"), qint64(0x123456)}}));

    // Passing nullopt removes the entry rather than storing a zero, which would read as black.
    CalendarColors::set(QStringLiteral("work"), std::nullopt);
    QCOMPARE(CalendarColors::hex(&calendar), quint32(0xE0463A));
    QVERIFY(CalendarColors::overrides().isEmpty());

    // A hand-edited number out of range is passed over for the database colour.
    Defaults::standard().setValue(QStringLiteral("calendars.colorOverride"),
                                  QVariantMap{{QStringLiteral("work"), qint64(0x1000000)}});
    // 0x1000000 is one above 0xFFFFFF, the largest RGB value. It is not masked down to 0.
    QCOMPARE(CalendarColors::hex(&calendar), quint32(0xE0463A));
    Defaults::standard().setValue(QStringLiteral("calendars.colorOverride"),
                                  QVariantMap{{QStringLiteral("work"), qint64(-1)}});
    // Squeezed into 32 unsigned bits, -1 would become 0xFFFFFFFF, so the range has to be checked
    // on the signed number.
    QCOMPARE(CalendarColors::hex(&calendar), quint32(0xE0463A));
}

// The record is read whole or not at all: a single value of the wrong type discards the good
// entries beside it.
void tst_CalendarColors::malformedRecordReadsEmpty_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addRow("one value is a double")
        << QVariant(QVariantMap{{QStringLiteral("a"), qint64(0x123456)}, {QStringLiteral("b"), 1.5}});
    QTest::addRow("one value is a text") << QVariant(
        QVariantMap{{QStringLiteral("a"), qint64(0x123456)}, {QStringLiteral("b"), QStringLiteral("1")}});
    QTest::addRow("the record is an array") << QVariant(QVariantList{qint64(1)});
    QTest::addRow("the record is a number") << QVariant(qint64(5));
}

void tst_CalendarColors::malformedRecordReadsEmpty()
{
    QFETCH(QVariant, stored);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("calendars.colorOverride"), stored);
    QVERIFY(CalendarColors::overrides().isEmpty());
    // In the first two rows "a" has a well-formed override of 0x123456, yet the database blue must
    // win because its neighbour "b" spoils the record.
    const CalendarRef calendar = test::calendarRef(QStringLiteral("a"), {}, {}, QColor(0, 0, 255));
    QCOMPARE(CalendarColors::hex(&calendar), quint32(0x0000FF));
}

void tst_CalendarColors::setReplacesUnreadableRecord()
{
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("calendars.colorOverride"),
                                  QVariantMap{{QStringLiteral("old"), QStringLiteral("red")}});
    // Setting builds on what can be read. The unreadable record counts as empty, so "old"
    // disappears and only "new" is written back.
    CalendarColors::set(QStringLiteral("new"), 0x00FF00);
    QCOMPARE(Defaults::standard().value(QStringLiteral("calendars.colorOverride")).toMap(),
             (QVariantMap{{QStringLiteral("new"), qint64(0x00FF00)}}));
}

void tst_CalendarColors::colorFromHexIgnoresHighByte()
{
    // Whatever sits in the top byte, even 0, the colour comes out fully opaque; that byte is not
    // taken as alpha.
    for (quint32 high : {0u, 0x01u, 0x7Fu, 0xFFu}) {
        const QColor c = Platform::rgb((high << 24) | 0x00FF00);
        QCOMPARE(c, QColor(0, 255, 0));
        QCOMPARE(c.alpha(), 255);
    }
}

void tst_CalendarColors::nilIfEmpty()
{
    QCOMPARE(calendar::nilIfEmpty(QString()), std::nullopt);
    QCOMPARE(calendar::nilIfEmpty(QStringLiteral("")), std::nullopt);
    // Nothing is trimmed, so a single space counts as content and is kept.
    QCOMPARE(calendar::nilIfEmpty(QStringLiteral(" ")), std::optional<QString>(QStringLiteral(" ")));
}

QTEST_GUILESS_MAIN(tst_CalendarColors)
#include "tst_CalendarColors.moc"
