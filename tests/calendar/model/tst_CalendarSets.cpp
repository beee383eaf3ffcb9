/*
 * Checks how named sets of shown calendars are stored, matched, applied, replaced and removed. A
 * set travels two ways: through the JSON list under "calendar.sets" and back, and through a fake
 * source, where applying it fills the hidden ids from which the label then finds the set's name
 * again. Tests that store sets or count uses create a TempHome before anything else, while the
 * label table needs none because its sets are passed in directly. Use counts are compared with a
 * value taken just before the call.
 */
#include "calendar/model/CalendarSets.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Defaults.h"
#include "support/FakeCalendarSource.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

namespace {
// The order A, B, C matters to the save test, which expects the visible ids back in this order.
QList<CalendarRef> calendarsAbc()
{
    return {test::calendarRef(QStringLiteral("A")), test::calendarRef(QStringLiteral("B")),
            test::calendarRef(QStringLiteral("C"))};
}

qsizetype usesOf(const QString &feature)
{
    return Usage::recorded().count(feature);
}

// Going through a set makes comparisons with the source's hidden ids independent of order, and a
// repeated id counts once.
QSet<QString> ids(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *id : list)
        set.insert(QString::fromLatin1(id));
    return set;
}
} // namespace

// Qt Test runs the private slots as tests and pairs each with the slot of the same name plus
// _data, so both must be renamed together.
class tst_CalendarSets : public QObject
{
    Q_OBJECT
private slots:
    void label_data();
    void label();
    void savedRoundTripsAsCompactJson();
    void unreadableListReadsEmpty_data();
    void unreadableListReadsEmpty();
    void saveReplacesByNameIgnoringCase();
    void reservedOrBlankNamesChangeNothing_data();
    void reservedOrBlankNamesChangeNothing();
    void applyHidesEveryOtherCalendar();
    void applyNoSetShowsAll();
    void removeById();
};

void tst_CalendarSets::label_data()
{
    QTest::addColumn<QList<CalendarRef>>("calendars");
    QTest::addColumn<QSet<QString>>("hidden");
    QTest::addColumn<QList<CalendarSet>>("sets");
    QTest::addColumn<QString>("label");
    const QList<CalendarRef> abc = calendarsAbc();
    // Listed in reverse, so a comparison that minds the order would miss it.
    const CalendarSet all{QStringLiteral("1"), QStringLiteral("Everything"), {"C", "B", "A"}};
    const CalendarSet work{QStringLiteral("2"), QStringLiteral("Work"), {"A", "B"}};
    // Shows the same calendars as Work, so only the position in the list can decide between the
    // two.
    const CalendarSet job{QStringLiteral("3"), QStringLiteral("Job"), {"B", "A"}};
    // "Gone" matches no calendar in abc; with B and C hidden, the set still has to match on A
    // alone.
    const CalendarSet withDeleted{QStringLiteral("4"), QStringLiteral("Solo"), {"A", "Gone"}};
    // All three calendars are visible but Work shows only A and B, so no set matches and the
    // fallback label is used.
    QTest::addRow("nothing hidden, no set")
        << abc << QSet<QString>() << QList<CalendarSet>{work} << "All Calendars";
    QTest::addRow("some hidden, no matching set")
        << abc << ids({"A"}) << QList<CalendarSet>{work} << "Custom";
    QTest::addRow("every calendar hidden")
        << abc << ids({"A", "B", "C"}) << QList<CalendarSet>{work} << "Custom";
    // Work reduced to existing calendars would be empty, just like the visible ones, yet the
    // expected label is not "Work": having no calendars must not count as a match.
    QTest::addRow("no calendars") << QList<CalendarRef>() << QSet<QString>() << QList<CalendarSet>{work}
                                  << "All Calendars";
    QTest::addRow("a set of every calendar is tried before All Calendars")
        << abc << QSet<QString>() << QList<CalendarSet>{work, all} << "Everything";
    QTest::addRow("matching set, order of shown ignored")
        << abc << ids({"C"}) << QList<CalendarSet>{job} << "Job";
    QTest::addRow("two equal sets: the earlier")
        << abc << ids({"C"}) << QList<CalendarSet>{work, job} << "Work";
    QTest::addRow("a set naming a deleted calendar")
        << abc << ids({"B", "C"}) << QList<CalendarSet>{withDeleted} << "Solo";
    // The hidden ids are not empty here, but A, B and C are all visible. "Custom" therefore
    // depends on existing calendars being hidden, not on the hidden ids alone.
    QTest::addRow("a hidden id of a deleted calendar is not Custom")
        << abc << ids({"Gone"}) << QList<CalendarSet>{work} << "All Calendars";
}

void tst_CalendarSets::label()
{
    QFETCH(QList<CalendarRef>, calendars);
    QFETCH(QSet<QString>, hidden);
    QFETCH(QList<CalendarSet>, sets);
    QFETCH(QString, label);
    test::FakeCalendarSource store;
    store.setCalendars(calendars);
    store.setHidden(hidden);
    QCOMPARE(CalendarSets::label(store, sets), label);
}

void tst_CalendarSets::savedRoundTripsAsCompactJson()
{
    test::TempHome home;
    // Family shows nothing, which proves that an empty list is written as [] and survives reading.
    const QList<CalendarSet> sets{{QStringLiteral("X1"), QStringLiteral("Work"), {"A", "B"}},
                                  {QStringLiteral("X2"), QStringLiteral("Family"), {}}};
    CalendarSets::setSaved(sets);
    const std::optional<QByteArray> data = Defaults::standard().dataValue(QStringLiteral("calendar.sets"));
    QVERIFY(data);
    // The comparison is byte for byte, so renamed keys, another key order or added whitespace fail
    // here even if the round trip still works.
    QCOMPARE(*data,
             QByteArray(
                 R"([{"id":"X1","name":"Work","shown":["A","B"]},{"id":"X2","name":"Family","shown":[]}])"));
    // Syncing comes before reopening, so the read below is checked after a reopen and not just
    // against the instance that took the write.
    Defaults::standard().sync();
    Defaults::reopenAll();
    QCOMPARE(CalendarSets::saved(), sets);
}

void tst_CalendarSets::unreadableListReadsEmpty_data()
{
    QTest::addColumn<QVariant>("stored");
    // The text itself is a well-formed list; only its type, a string instead of bytes, makes it
    // unreadable.
    QTest::addRow("text, not data") << QVariant(QStringLiteral(R"([{"id":"1","name":"W","shown":[]}])"));
    QTest::addRow("not JSON") << QVariant(QByteArray("[{"));
    QTest::addRow("an object, not a list") << QVariant(QByteArray(R"({"id":"1"})"));
    // The first set is complete, so this row shows that one bad entry discards the whole list
    // instead of being skipped.
    QTest::addRow("one set lacks a name")
        << QVariant(QByteArray(R"([{"id":"1","name":"W","shown":[]},{"id":"2","shown":[]}])"));
    QTest::addRow("one shown id is a number")
        << QVariant(QByteArray(R"([{"id":"1","name":"W","shown":[3]}])"));
}

void tst_CalendarSets::unreadableListReadsEmpty()
{
    QFETCH(QVariant, stored);
    test::TempHome home;
    Defaults::standard().setValue(QStringLiteral("calendar.sets"), stored);
    QVERIFY(CalendarSets::saved().isEmpty());
    test::FakeCalendarSource store;
    store.setCalendars(calendarsAbc());
    // Saving over an unreadable value starts from an empty list and replaces that value, leaving
    // just the new set.
    const QList<CalendarSet> after = CalendarSets::saveCurrent(QStringLiteral("Fresh"), store);
    QCOMPARE(after.size(), 1);
    QCOMPARE(CalendarSets::saved(), after);
}

void tst_CalendarSets::saveReplacesByNameIgnoringCase()
{
    test::TempHome home;
    // Work is placed first so that the checks can tell replacing in place from removing the old
    // set and appending the new one.
    CalendarSets::setSaved({{QStringLiteral("OLD"), QStringLiteral("Work"), {"A"}},
                            {QStringLiteral("FAM"), QStringLiteral("Family"), {"C"}}});
    test::FakeCalendarSource store;
    store.setCalendars(calendarsAbc());
    store.setHidden(ids({"B"}));
    const qsizetype saves = usesOf(QStringLiteral("sets.save"));

    // Trimming gives "work", which matches "Work" without regard to case; the new spelling is the
    // one kept.
    const QList<CalendarSet> sets = CalendarSets::saveCurrent(QStringLiteral("  work \n"), store);
    QCOMPARE(usesOf(QStringLiteral("sets.save")), saves + 1);
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.first().id, QStringLiteral("FAM"));
    const CalendarSet &fresh = sets.last();
    QCOMPARE(fresh.name, QStringLiteral("work"));
    // B is hidden, so the visible calendars A and C are recorded and nothing is taken over from
    // the old set's list.
    QCOMPARE(fresh.shown, (QStringList{"A", "C"}));
    // The replacement gets an id of its own, so a copy of the old set no longer identifies it for
    // removal.
    QVERIFY(fresh.id != QStringLiteral("OLD"));
    // Expects upper-case hex digits in groups of 8-4-4-4-12, without the braces that
    // QUuid::toString() adds by default.
    static const QRegularExpression upperUuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
        QRegularExpression::UseUnicodePropertiesOption);
    QVERIFY2(upperUuid.match(fresh.id).hasMatch(), qPrintable(fresh.id));
    QCOMPARE(CalendarSets::saved(), sets);
    QCOMPARE(CalendarSets::label(store, sets), QStringLiteral("work"));
}

void tst_CalendarSets::reservedOrBlankNamesChangeNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("all calendars in lower case") << "all calendars";
    QTest::addRow("All Calendars with blanks") << "  All Calendars\t";
    QTest::addRow("blanks only") << " \n ";
    QTest::addRow("empty") << "";
}

void tst_CalendarSets::reservedOrBlankNamesChangeNothing()
{
    QFETCH(QString, name);
    test::TempHome home;
    const QList<CalendarSet> before{{QStringLiteral("1"), QStringLiteral("Work"), {"A"}}};
    CalendarSets::setSaved(before);
    test::FakeCalendarSource store;
    store.setCalendars(calendarsAbc());
    const qsizetype saves = usesOf(QStringLiteral("sets.save"));
    // A refused name still returns the current list, not an empty one, so a caller can use the
    // result either way.
    QCOMPARE(CalendarSets::saveCurrent(name, store), before);
    QCOMPARE(CalendarSets::saved(), before);
    QCOMPARE(usesOf(QStringLiteral("sets.save")), saves);
    // A blank name is refused by saving but is not reserved. The rows with text are variants of
    // "All Calendars", so isReserved has to trim and ignore case itself.
    QCOMPARE(CalendarSets::isReserved(name), !name.trimmed().isEmpty());
}

void tst_CalendarSets::applyHidesEveryOtherCalendar()
{
    test::TempHome home; // the count of the use is written to the usage file
    test::FakeCalendarSource store;
    store.setCalendars(calendarsAbc());
    const qsizetype applies = usesOf(QStringLiteral("sets.apply"));
    // B was deleted since the set was saved, and C was added: only A stays shown.
    const CalendarSet set{QStringLiteral("1"), QStringLiteral("Solo"), {"A", "Gone"}};
    store.setCalendars({test::calendarRef(QStringLiteral("A")), test::calendarRef(QStringLiteral("C")),
                        test::calendarRef(QStringLiteral("D"))});
    CalendarSets::apply(&set, store);
    // The hidden ids are worked out from the calendars present when the set is applied: A, C, D
    // without A leaves C and D. "Gone" does not appear among them.
    QCOMPARE(store.hidden(), ids({"C", "D"}));
    QCOMPARE(usesOf(QStringLiteral("sets.apply")), applies + 1);
    QCOMPARE(CalendarSets::label(store, {set}), QStringLiteral("Solo"));
}

void tst_CalendarSets::applyNoSetShowsAll()
{
    test::TempHome home; // the count of the use is written to the usage file
    test::FakeCalendarSource store;
    store.setCalendars(calendarsAbc());
    // "Gone" belongs to no calendar, so unhiding just the existing ones would leave it behind and
    // fail the empty check.
    store.setHidden(ids({"A", "Gone"}));
    const qsizetype applies = usesOf(QStringLiteral("sets.apply"));
    CalendarSets::apply(nullptr, store);
    QVERIFY(store.hidden().isEmpty());
    QCOMPARE(usesOf(QStringLiteral("sets.apply")), applies + 1);
    CalendarSets::apply(nullptr, store); // already all shown: still counted
    QCOMPARE(usesOf(QStringLiteral("sets.apply")), applies + 2);
}

void tst_CalendarSets::removeById()
{
    test::TempHome home;
    const CalendarSet work{QStringLiteral("1"), QStringLiteral("Work"), {"A"}};
    const CalendarSet family{QStringLiteral("2"), QStringLiteral("Family"), {"B"}};
    CalendarSets::setSaved({work, family});
    // Only the id counts, not the name or calendars.
    QCOMPARE(CalendarSets::remove({QStringLiteral("1"), QStringLiteral("Other"), {}}),
             QList<CalendarSet>{family});
    // Name and calendars equal Family's but the id is unknown, so nothing is removed and the
    // current list comes back.
    QCOMPARE(CalendarSets::remove({QStringLiteral("nope"), QStringLiteral("Family"), {"B"}}),
             QList<CalendarSet>{family});
    QCOMPARE(CalendarSets::saved(), QList<CalendarSet>{family});
}

// Runs without a GUI application. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(tst_CalendarSets)
#include "tst_CalendarSets.moc"
