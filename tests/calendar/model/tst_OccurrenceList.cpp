/*
 * Tests three degrees of sameness between occurrence lists. sameAs asks whether two lists are one
 * list, comparing the addresses of elements asks whether they hold the same objects, and ==
 * compares contents in order. The local listed() helper builds small occurrences whose id, title
 * and hour are known, and the tests pass them through copying, rebuilding, filtering and a
 * QVariant. After each route they check which of the three degrees still holds. The remaining
 * tests cover plain reading, iterator arithmetic and the empty list.
 */
#include "calendar/model/OccurrenceList.h"

#include <QTest>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>

using namespace tessel::calendar;

namespace {
// The hour must be 0 to 23 for QTime to be valid. Fixed UTC times keep the start order independent
// of the machine's time zone, and a given id and hour give the same fields on each call, so
// separately built occurrences can compare equal.
Occurrence listed(const QString &id, int hour)
{
    Occurrence o;
    o.id = id;
    o.eventID = id;
    o.title = QStringLiteral("Event ") + id;
    o.start = QDateTime(QDate(2026, 3, 2), QTime(hour, 0), QTimeZone::utc());
    o.end = o.start.addSecs(3600);
    o.calendarID = QStringLiteral("work");
    return o;
}
} // namespace

// The published list is shared, not copied: lists made from one another hold the same
// occurrences, and read as the plain lists they stand for.
class tst_OccurrenceList : public QObject
{
    Q_OBJECT
private slots:
    void readsAsTheListItWasMadeFrom();
    void copiesShareTheirOccurrences();
    void filteredSharesWhatItKeeps_data();
    void filteredSharesWhatItKeeps();
    void equalityComparesOccurrencesInOrder();
    void emptyListsReadAsEmpty();
    void travelsInAVariantShared();
};

void tst_OccurrenceList::readsAsTheListItWasMadeFrom()
{
    // The starts are ascending, as the search by start below needs, and leave a gap at 10 o'clock
    // so that the searched time matches no element.
    const QList<Occurrence> plain{listed(QStringLiteral("a"), 8), listed(QStringLiteral("b"), 9),
                                  listed(QStringLiteral("c"), 11)};
    const OccurrenceList list(plain);
    QCOMPARE(list.size(), 3);
    QVERIFY(!list.isEmpty());
    QCOMPARE(list.first().id, QStringLiteral("a"));
    QCOMPARE(list.constLast().id, QStringLiteral("c"));
    QCOMPARE(list.at(1).title, QStringLiteral("Event b"));
    QCOMPARE(list.toList(), plain);
    QStringList ids;
    for (const Occurrence &o : list)
        ids.append(o.id);
    QCOMPARE(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Random access, as the views' searches by start use it.
    const auto at10 = std::partition_point(list.begin(), list.end(), [](const Occurrence &o) {
        return o.start < QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc());
    });
    // 8:00 and 9:00 lie before 10:00 and 11:00 does not, so the partition point is index 2, the
    // occurrence "c".
    QCOMPARE(at10 - list.begin(), 2);
    QCOMPARE(at10->id, QStringLiteral("c"));
    QCOMPARE((list.end() - 1)->id, QStringLiteral("c"));
    QCOMPARE(list.begin()[1].id, QStringLiteral("b"));
}

void tst_OccurrenceList::copiesShareTheirOccurrences()
{
    const OccurrenceList list{listed(QStringLiteral("a"), 8), listed(QStringLiteral("b"), 9)};
    const OccurrenceList copy = list;
    QVERIFY(copy.sameAs(list));
    // Equal addresses prove that the copy did not duplicate the occurrence; comparing values could
    // not tell the two cases apart.
    QCOMPARE(&copy.at(0), &list.at(0));
    // A list made of the same occurrences is equal, not the same list.
    const OccurrenceList rebuilt(OccurrenceList::Items{list.item(0), list.item(1)});
    QVERIFY(!rebuilt.sameAs(list));
    QCOMPARE(rebuilt, list);
    QCOMPARE(&rebuilt.at(1), &list.at(1));
    // Made again from plain occurrences: equal, but nothing shared.
    const OccurrenceList again(list.toList());
    QCOMPARE(again, list);
    QVERIFY(&again.at(0) != &list.at(0));
}

void tst_OccurrenceList::filteredSharesWhatItKeeps_data()
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("none dropped") << QString() << QStringList{"a", "b", "c"};
    QTest::newRow("the first") << "a" << QStringList{"b", "c"};
    QTest::newRow("one inside") << "b" << QStringList{"a", "c"};
    QTest::newRow("the last") << "c" << QStringList{"a", "b"};
}

void tst_OccurrenceList::filteredSharesWhatItKeeps()
{
    QFETCH(QString, drop);
    QFETCH(QStringList, kept);
    const OccurrenceList list{listed(QStringLiteral("a"), 8), listed(QStringLiteral("b"), 9),
                              listed(QStringLiteral("c"), 10)};
    const OccurrenceList out = list.filtered([&drop](const Occurrence &o) { return o.id != drop; });
    QStringList ids;
    for (const Occurrence &o : out) {
        ids.append(o.id);
        // The very occurrence of the list it came from.
        const auto in =
            std::find_if(list.begin(), list.end(), [&o](const Occurrence &x) { return x.id == o.id; });
        // The ids in out come from list, so the search finds a match before the iterator is
        // dereferenced. QCOMPARE then gets two addresses, which differ if filtering copied the
        // occurrence.
        QCOMPARE(&*in, &o);
    }
    QCOMPARE(ids, kept);
    // A filter that keeps everything gives the list itself.
    QCOMPARE(out.sameAs(list), drop.isEmpty());
}

void tst_OccurrenceList::equalityComparesOccurrencesInOrder()
{
    const Occurrence a = listed(QStringLiteral("a"), 8);
    const Occurrence b = listed(QStringLiteral("b"), 9);
    // Keeps the id and the times of b and changes the title alone, so the comparison below fails
    // if equality looks no further than the id.
    Occurrence retitled = b;
    retitled.title = QStringLiteral("Renamed");
    QCOMPARE(OccurrenceList({a, b}), OccurrenceList({a, b}));
    // The same two occurrences in another order; the next check has a shorter list whose elements
    // all match, so the length has to count too.
    QVERIFY(!(OccurrenceList({a, b}) == OccurrenceList({b, a})));
    QVERIFY(!(OccurrenceList({a, b}) == OccurrenceList({a})));
    QVERIFY(!(OccurrenceList({a, b}) == OccurrenceList({a, retitled})));
    // A plain list compares as the list it makes.
    QVERIFY(OccurrenceList({a, b}) == QList<Occurrence>({a, b}));
}

void tst_OccurrenceList::emptyListsReadAsEmpty()
{
    const OccurrenceList none;
    QVERIFY(none.isEmpty());
    QCOMPARE(none.size(), 0);
    QVERIFY(none.begin() == none.end());
    QCOMPARE(none, OccurrenceList(QList<Occurrence>()));
    QVERIFY(none.toList().isEmpty());
    QVERIFY(none.filtered([](const Occurrence &) { return false; }).isEmpty());
    QVERIFY(!(none == OccurrenceList{listed(QStringLiteral("a"), 8)}));
}

void tst_OccurrenceList::travelsInAVariantShared()
{
    // As the store's property hands it out.
    const OccurrenceList list{listed(QStringLiteral("a"), 8)};
    const QVariant held = QVariant::fromValue(list);
    QVERIFY(held.canConvert<OccurrenceList>());
    // Checks identity rather than equality: a deep copy on the way through the variant would still
    // be equal but would fail here.
    QVERIFY(held.value<OccurrenceList>().sameAs(list));
}

QTEST_GUILESS_MAIN(tst_OccurrenceList)
#include "tst_OccurrenceList.moc"
