#include "DuplicateFixtures.h"
#include "calendar/understanding/Duplicates.h"
#include "calendar/understanding/DuplicatesSweep.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace tessel;
using namespace tessel::calendar;
using tessel::test::at;
using tessel::test::dupe;

namespace {
// An ordinary day around the copies: the invitation and its hold (sure), two design syncs a quarter
// hour apart (sure), two budget meetings (unsure) and a dinner that pairs with nothing.
QList<Occurrence> sweepOrdinaryDay()
{
    return {test::invitation(),
            test::hold(0, QStringLiteral("home")),
            dupe("s1", "Design sync", at(9), at(9, 30)),
            dupe("s2", "Design sync", at(9, 15), at(9, 45), QStringLiteral("home")),
            dupe("b1", "Quarterly budget review", at(11), at(12)),
            dupe("b2", "Budget review with finance", at(11), at(11, 45)),
            dupe("dinner", "Atlas Review Forum dinner", at(19), at(21))};
}

// `count` copies of one invitation at 10:00 to 10:30, as a sync loop leaves them: one file each, so
// each has an event id of its own.
QList<Occurrence> sweepCopies(int count)
{
    QList<Occurrence> out;
    for (int n = 0; n < count; ++n)
        out << dupe(QStringLiteral("copy-%1").arg(n, 4, 10, QLatin1Char('0')),
                    QStringLiteral("Weekly sync with the Lisbon office"), at(10), at(10, 30));
    return out;
}

QString sweepText(const Duplicates::Candidate &c)
{
    return c.first.eventID + QLatin1Char('+') + c.second.eventID +
           (c.sure ? QStringLiteral(" sure") : QStringLiteral(" unsure"));
}

QStringList sweepTexts(const QList<Duplicates::Candidate> &candidates)
{
    QStringList out;
    for (const Duplicates::Candidate &c : candidates)
        out << sweepText(c);
    return out;
}
} // namespace

// The rules' pass over a crowded day: copies of one event pair with the first of them only, a quarter
// hour with thousands of occurrences is compared a bounded number of times per occurrence, and an
// ordinary day beside them keeps every pair it had.
class tst_DuplicatesSweep : public QObject
{
    Q_OBJECT
private slots:
    void copiesPairWithTheFirst_data();
    void copiesPairWithTheFirst();
    void copiesOfOneSideOfAPair();
    void numberedCopiesMakeOnePairFewer_data();
    void numberedCopiesMakeOnePairFewer();
    void aCrowdedQuarterHourIsComparedNearby();
};

void tst_DuplicatesSweep::copiesPairWithTheFirst_data()
{
    QTest::addColumn<int>("copies");
    QTest::addRow("300 copies at 10:00") << 300;
    QTest::addRow("2,000 copies at 10:00") << 2000;
}

void tst_DuplicatesSweep::copiesPairWithTheFirst()
{
    QFETCH(int, copies);
    const QList<Occurrence> ordinary = sweepOrdinaryDay();
    const QStringList ordinaryPairs = sweepTexts(Duplicates::candidates(ordinary, test::berlin));
    QCOMPARE(ordinaryPairs, (QStringList{"s1+s2 sure", "b1+b2 unsure", "inv+hold sure"}));

    // The copies in the middle of the day's list, the way the store lists them by start.
    const QList<Occurrence> day = ordinary.mid(0, 4) + sweepCopies(copies) + ordinary.mid(4);
    const DuplicatesSweep::Result swept = DuplicatesSweep::run(day, test::berlin);
    const QList<Duplicates::Candidate> candidates = Duplicates::candidates(day, test::berlin);
    QCOMPARE(candidates.size(), swept.found.size());

    QStringList others;
    qsizetype ofCopies = 0;
    for (const Duplicates::Candidate &c : candidates) {
        if (!c.first.eventID.startsWith(QLatin1String("copy-"))) {
            others << sweepText(c);
            continue;
        }
        // Each copy with the first of them, surely.
        QCOMPARE(c.first.eventID, QStringLiteral("copy-0000"));
        QVERIFY(c.second.eventID.startsWith(QLatin1String("copy-")));
        QVERIFY(c.sure);
        ++ofCopies;
    }
    QCOMPARE(ofCopies, copies - 1);
    QCOMPARE(others, ordinaryPairs);
    // Each copy is compared with the first one; the first one and the day's other seven with each
    // other: no comparison of every two copies.
    const qsizetype firsts = qsizetype(ordinary.size()) + 1;
    QVERIFY2(swept.compared <= (copies - 1) + firsts * (firsts - 1) / 2,
             qPrintable(QString::number(swept.compared)));
}

void tst_DuplicatesSweep::copiesOfOneSideOfAPair()
{
    // The invitation, then 300 copies of its hold: the invitation pairs with the first copy, each copy
    // with the first one: 300 pairs for 301 occurrences.
    QList<Occurrence> day{test::invitation()};
    for (int n = 0; n < 300; ++n) {
        Occurrence copy = test::hold(0, QStringLiteral("home"));
        copy.eventID = QStringLiteral("hold-%1").arg(n, 3, 10, QLatin1Char('0'));
        day << copy;
    }
    const QList<Duplicates::Candidate> candidates = Duplicates::candidates(day, test::berlin);
    QCOMPARE(candidates.size(), 300);
    QCOMPARE(sweepText(candidates.constFirst()), QStringLiteral("inv+hold-000 sure"));
    for (qsizetype i = 1; i < candidates.size(); ++i)
        QCOMPARE(sweepText(candidates[i]),
                 QStringLiteral("hold-000+hold-%1 sure").arg(i, 3, 10, QLatin1Char('0')));
}

void tst_DuplicatesSweep::numberedCopiesMakeOnePairFewer_data()
{
    QTest::addColumn<int>("copies");
    QTest::addRow("300 numbered copies at 10:00") << 300;
    QTest::addRow("2,000 numbered copies at 10:00") << 2000;
}

void tst_DuplicatesSweep::numberedCopiesMakeOnePairFewer()
{
    // Copies a tool numbered as it made them: each title its own, so no two are exact copies, but the
    // rules are sure of each with its neighbours (the same time, the same meeting link). Every copy is
    // in a pair, and no pair joins two copies already joined through others.
    QFETCH(int, copies);
    QList<Occurrence> day;
    for (int n = 0; n < copies; ++n) {
        Occurrence copy = dupe(QStringLiteral("numbered-%1").arg(n),
                               QStringLiteral("Design review %1").arg(n), at(10), at(11));
        copy.location = QStringLiteral("https://meet.example.com/abc-defg-hij");
        day << copy;
    }
    const QList<Duplicates::Candidate> candidates = Duplicates::candidates(day, test::berlin);
    QSet<QString> paired;
    for (const Duplicates::Candidate &c : candidates) {
        QVERIFY2(c.sure, qPrintable(sweepText(c)));
        paired << c.first.eventID << c.second.eventID;
    }
    QCOMPARE(paired.size(), copies);
    QCOMPARE(candidates.size(), copies - 1);
}

void tst_DuplicatesSweep::aCrowdedQuarterHourIsComparedNearby()
{
    // 2,000 different sessions at 10:00 that share title words, and late in the list a second copy of
    // one of them that ends earlier (so not an exact copy): each session is compared with a bounded
    // number of others, and the two copies of one title still with each other.
    constexpr int sessions = 2000;
    QList<Occurrence> day;
    for (int n = 0; n < sessions; ++n)
        day << dupe(QStringLiteral("talk-%1").arg(n), QStringLiteral("Talk %1 on tide pools").arg(n), at(10),
                    at(11));
    day << dupe(QStringLiteral("mine"), QStringLiteral("Talk 1234 on tide pools"), at(10), at(10, 45),
                QStringLiteral("home"));
    const DuplicatesSweep::Result swept = DuplicatesSweep::run(day, test::berlin);
    QVERIFY2(swept.compared <= qsizetype(day.size()) * DuplicatesSweep::neighbours,
             qPrintable(QString::number(swept.compared)));
    QVERIFY(swept.found.size() <= swept.compared);
    const auto mine =
        std::find_if(swept.found.cbegin(), swept.found.cend(), [&](const DuplicatesSweep::Found &f) {
            return day[f.first].eventID == QLatin1String("talk-1234") &&
                   day[f.second].eventID == QLatin1String("mine");
        });
    QVERIFY(mine != swept.found.cend());
    QVERIFY(mine->sure);
}

QTEST_GUILESS_MAIN(tst_DuplicatesSweep)
#include "tst_DuplicatesSweep.moc"
