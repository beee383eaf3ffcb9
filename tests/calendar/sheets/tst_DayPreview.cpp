/*
 * Checks the preview that sets a planned event among the other events of its day. Most tests call
 * the static functions clashes, rows, verdict and heading with occurrences built in memory, so no
 * store or files are needed. The data functions supply the cases, and small helpers turn lists of
 * occurrences or rows into strings that compare and print easily. The last test builds the widget
 * itself, draws it and looks at pixels and the accessible name. The process time zone and locale
 * are set once, before the tests run, since captions and headings depend on them.
 */
#include "calendar/sheets/DayPreview.h"

#include <QTest>

#include <ctime>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The day defaults to 10 March 2026, a Tuesday. Day 11 serves as the exclusive midnight that ends
// an all-day event on the 10th.
QDateTime previewAt(int h, int m = 0, int day = 10)
{
    return QDateTime(QDate(2026, 3, day), QTime(h, m), QTimeZone("Europe/Berlin"));
}

// Both ids are made from the title, so events with different titles count as different events.
Occurrence previewEvent(const QString &title, const QDateTime &start, const QDateTime &end,
                        bool allDay = false)
{
    Occurrence o;
    o.id = QStringLiteral("evt|cal/") + title;
    o.eventID = title;
    o.title = title;
    o.start = start;
    o.end = end;
    o.isAllDay = allDay;
    // drawsItsRows looks for exactly this colour in the picture, so the two values must change
    // together.
    o.colorHex = 0x34C759;
    return o;
}

// Takes its argument by value, so the caller's occurrence keeps its state and can be used
// undeclined in other rows.
Occurrence previewDeclined(Occurrence o)
{
    o.declined = true;
    return o;
}

Occurrence previewCanceled(Occurrence o)
{
    o.canceled = true;
    return o;
}

// The planned event: a timed hour 10:00–11:00 unless told.
Occurrence previewPlanned(bool allDay = false)
{
    return previewEvent(QStringLiteral("Planning"), previewAt(10), previewAt(11), allDay);
}

// The timed plan, 10:00 to 11:00, from which the clash, row and verdict cases below are measured.
const DayPreview::Plan previewPlan{previewAt(10), previewAt(11)};

QStringList previewTitles(const QList<Occurrence> &list)
{
    QStringList out;
    for (const Occurrence &o : list)
        out.append(o.title);
    return out;
}

// Writes a row as "title | caption" and adds " | rule" when a line is drawn above it, so one list
// of strings checks order, wording and separators.
QStringList previewRows(const QList<DayPreview::Row> &rows)
{
    QStringList out;
    for (const DayPreview::Row &r : rows)
        out.append(r.title + QStringLiteral(" | ") + r.caption +
                   (r.ruleAbove ? QStringLiteral(" | rule") : QString()));
    return out;
}
} // namespace

class tst_DayPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void clashes_data();
    void clashes();
    void rows_data();
    void rows();
    void verdicts_data();
    void verdicts();
    void heading();
    void drawsItsRows();
};

// Two spans clash when each starts before the other ends. "Before" ends at 10:00, where the plan
// starts, and "After" starts at 11:00, where it ends, so neither shares any time with it.
void tst_DayPreview::clashes_data()
{
    QTest::addColumn<QList<Occurrence>>("list");
    QTest::addColumn<QStringList>("clashing");
    const Occurrence before = previewEvent(QStringLiteral("Before"), previewAt(9), previewAt(10));
    const Occurrence after = previewEvent(QStringLiteral("After"), previewAt(11), previewAt(12));
    const Occurrence inside = previewEvent(QStringLiteral("Inside"), previewAt(10, 15), previewAt(10, 45));
    const Occurrence across = previewEvent(QStringLiteral("Across"), previewAt(9), previewAt(12));
    const Occurrence allDay =
        previewEvent(QStringLiteral("Holiday"), previewAt(0), previewAt(0, 0, 11), true);
    QTest::addRow("ending at the start does not clash") << QList<Occurrence>{before} << QStringList{};
    QTest::addRow("starting at the end does not clash") << QList<Occurrence>{after} << QStringList{};
    // Across comes first in the input and in the result, and the non-clashing event between them
    // is dropped without disturbing the order.
    QTest::addRow("inside and across clash, in list order")
        << QList<Occurrence>{across, before, inside} << QStringList{"Across", "Inside"};
    // This event covers the whole plan in time, so the all-day flag alone must keep it out.
    QTest::addRow("all-day never clashes") << QList<Occurrence>{allDay} << QStringList{};
    QTest::addRow("declined does not clash") << QList<Occurrence>{previewDeclined(inside)} << QStringList{};
    QTest::addRow("canceled does not clash") << QList<Occurrence>{previewCanceled(across)} << QStringList{};
}

void tst_DayPreview::clashes()
{
    QFETCH(QList<Occurrence>, list);
    QFETCH(QStringList, clashing);
    QCOMPARE(previewTitles(DayPreview::clashes(list, previewPlan)), clashing);
}

// Timed rows reach less than three hours to either side of the plan. All-day rows stand above
// them, and a declined event may be listed without being marked as an overlap.
void tst_DayPreview::rows_data()
{
    QTest::addColumn<bool>("allDayPlan");
    QTest::addColumn<QList<Occurrence>>("others");
    QTest::addColumn<QString>("tag"); // "-" for none
    QTest::addColumn<QStringList>("rows");

    const Occurrence holiday =
        previewEvent(QStringLiteral("Holiday"), previewAt(0), previewAt(0, 0, 11), true);
    const Occurrence before = previewEvent(QStringLiteral("Coffee"), previewAt(9), previewAt(10));
    const Occurrence overlap = previewEvent(QStringLiteral("Review"), previewAt(10, 30), previewAt(11, 30));
    // 13:59 is 2 hours 59 minutes after the plan's end at 11:00 and is listed; 14:00 is exactly
    // three hours after it and is not.
    const Occurrence nearLate = previewEvent(QStringLiteral("Late"), previewAt(13, 59), previewAt(14, 30));
    const Occurrence tooLate = previewEvent(QStringLiteral("Too late"), previewAt(14), previewAt(15));
    // The same limit before the plan is measured from the other event's end: 7:01 is 2 hours 59
    // minutes before 10:00, while 7:00 is exactly three hours.
    const Occurrence early = previewEvent(QStringLiteral("Early"), previewAt(6), previewAt(7, 1));
    const Occurrence tooEarly = previewEvent(QStringLiteral("Too early"), previewAt(6), previewAt(7));

    QTest::addRow("the plan alone, tagged")
        << false << QList<Occurrence>{} << "new time" << QStringList{"Planning | 10 to 11 AM · new time"};
    QTest::addRow("no tag: the span alone")
        << false << QList<Occurrence>{} << "-" << QStringList{"Planning | 10 to 11 AM"};
    // The input is out of order on purpose. Coffee is the first timed row and has no rule above
    // it, even though an all-day row precedes it; each later timed row has one.
    QTest::addRow("all-day rows first, then the timed list by start with rules")
        << false << QList<Occurrence>{overlap, holiday, before} << "new time"
        << QStringList{"Holiday | All day", "Coffee | 9 to 10 AM", "Planning | 10 to 11 AM · new time | rule",
                       "Review | 10:30 to 11:30 AM · overlaps | rule"};
    QTest::addRow("2 h 59 min after the end is listed, 3 h is not")
        << false << QList<Occurrence>{nearLate, tooLate} << "-"
        << QStringList{"Planning | 10 to 11 AM", "Late | 1:59 to 2:30 PM | rule"};
    QTest::addRow("ending 3 h before the start is not listed, a minute later is")
        << false << QList<Occurrence>{tooEarly, early} << "-"
        << QStringList{"Early | 6 to 7:01 AM", "Planning | 10 to 11 AM | rule"};
    QTest::addRow("a declined overlap is listed plainly")
        << false << QList<Occurrence>{previewDeclined(overlap)} << "-"
        << QStringList{"Planning | 10 to 11 AM", "Review | 10:30 to 11:30 AM | rule"};
    // Coffee at 9:00 lies within the planned day but is left out of the rows. verdicts_data shows
    // that a timed event still counts in the verdict of an all-day plan.
    QTest::addRow("an all-day plan lists all-day rows only")
        << true << QList<Occurrence>{before, holiday} << "new time"
        << QStringList{"Holiday | All day", "Planning | All day · new time"};
    QTest::addRow("an all-day plan without a tag")
        << true << QList<Occurrence>{} << "-" << QStringList{"Planning | All day"};
}

void tst_DayPreview::rows()
{
    QFETCH(bool, allDayPlan);
    QFETCH(QList<Occurrence>, others);
    QFETCH(QString, tag);
    QFETCH(QStringList, rows);
    const Occurrence planned = previewPlanned(allDayPlan);
    // An all-day plan runs from midnight to the next midnight, matching the planned occurrence,
    // which carries the all-day flag.
    const DayPreview::Plan plan =
        allDayPlan ? DayPreview::Plan{previewAt(0), previewAt(0, 0, 11)} : previewPlan;
    // "-" in the data stands for no tag at all, which differs from an empty tag.
    const std::optional<QString> shownTag =
        tag == QLatin1String("-") ? std::nullopt : std::optional<QString>(tag);
    const QList<DayPreview::Row> made = DayPreview::rows(planned, plan, others, shownTag);
    QCOMPARE(previewRows(made), rows);
    // The planned kind must fall on the row titled "Planning" and on no other row.
    for (const DayPreview::Row &r : made)
        QCOMPARE(r.kind == DayPreview::Row::Kind::planned, r.title == QLatin1String("Planning"));
}

// A missing list means the day is still being read, whereas an empty list means it was read and
// holds nothing. The two give different texts.
void tst_DayPreview::verdicts_data()
{
    QTest::addColumn<bool>("allDayPlan");
    QTest::addColumn<std::optional<QList<Occurrence>>>("others");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overlap");

    const Occurrence a = previewEvent(QStringLiteral("A"), previewAt(9, 30), previewAt(10, 30));
    const Occurrence b = previewEvent(QStringLiteral("B"), previewAt(10, 45), previewAt(12));
    const Occurrence later = previewEvent(QStringLiteral("Later"), previewAt(15), previewAt(16));
    const Occurrence touching = previewEvent(QStringLiteral("Touching"), previewAt(11), previewAt(12));
    QTest::addRow("loading") << false << std::optional<QList<Occurrence>>() << "Checking that day…" << false;
    QTest::addRow("an empty day") << false << std::optional<QList<Occurrence>>(QList<Occurrence>{})
                                  << "Nothing else on this day." << false;
    // Touching starts at 11:00, exactly where the plan ends, so it is an other event of the day
    // but not a clash.
    QTest::addRow("others, none clashing")
        << false << std::optional<QList<Occurrence>>(QList<Occurrence>{later, touching})
        << "Clear of your other events." << false;
    QTest::addRow("a declined overlap is clear")
        << false << std::optional<QList<Occurrence>>(QList<Occurrence>{previewDeclined(a)})
        << "Clear of your other events." << false;
    QTest::addRow("two clashes in list order")
        << false << std::optional<QList<Occurrence>>(QList<Occurrence>{a, b}) << "Overlaps A, B." << true;
    // 15:00 to 16:00 falls inside the plan's midnight-to-midnight span, so a timed event clashes
    // with an all-day plan, though an all-day event does not clash with a timed one.
    QTest::addRow("an all-day plan reports the day's meeting")
        << true << std::optional<QList<Occurrence>>(QList<Occurrence>{later}) << "Overlaps Later." << true;
}

void tst_DayPreview::verdicts()
{
    QFETCH(bool, allDayPlan);
    QFETCH(std::optional<QList<Occurrence>>, others);
    QFETCH(QString, text);
    QFETCH(bool, overlap);
    const DayPreview::Plan plan =
        allDayPlan ? DayPreview::Plan{previewAt(0), previewAt(0, 0, 11)} : previewPlan;
    const DayPreview::Verdict verdict = DayPreview::verdict(plan, others);
    QCOMPARE(verdict.text, text);
    // The tone is compared as a yes or no, so the texts for loading, empty and clear need only
    // differ from the overlap tone.
    QCOMPARE(verdict.tone == DayPreview::Verdict::Tone::overlap, overlap);
}

void tst_DayPreview::heading()
{
    QCOMPARE(DayPreview::heading(previewPlan), QStringLiteral("TUESDAY MARCH 10"));
}

void tst_DayPreview::drawsItsRows()
{
    const Occurrence a = previewEvent(QStringLiteral("A"), previewAt(9, 30), previewAt(10, 30));
    DayPreview preview(previewPlanned(), previewPlan, QList<Occurrence>{a});
    // The height depends on the width, so the preview is asked for the height it needs at 420
    // before it is drawn.
    preview.resize(420, preview.heightForWidth(420));
    // Two rows: the plan and event A, whose 9:30 to 10:30 overlaps it.
    QCOMPARE(preview.shownRows().size(), 2);
    QVERIFY(preview.height() >= 2 * DayPreview::rowMinHeight);
    const QImage shot = preview.grab().toImage();
    QVERIFY(!shot.isNull());
    // The planned row's bar is in the accent, the other's in its calendar colour.
    bool calendarColour = false;
    // Walks down the single pixel column x = 17 and stops at the first match. That column has to
    // run through the rows' coloured bars, so moving the bars sideways means changing this number.
    for (int y = 0; y < shot.height() && !calendarColour; ++y)
        calendarColour = shot.pixelColor(17, y) == QColor(0x34, 0xC7, 0x59);
    QVERIFY(calendarColour);
    // The verdict is also part of the accessible name, so a screen reader user learns of the
    // overlap.
    QVERIFY(preview.accessibleName().contains(QStringLiteral("Overlaps A.")));
}

QTEST_MAIN(tst_DayPreview)
#include "tst_DayPreview.moc"
