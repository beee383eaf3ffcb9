#include "calendar/understanding/OptionalEvents.h"

#include <QTest>

using namespace tessel::calendar;

class tst_OptionalEvents : public QObject
{
    Q_OBJECT
private slots:
    void isOptional_data();
    void isOptional();
};

void tst_OptionalEvents::isOptional_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<bool>("declined");
    QTest::addColumn<bool>("canceled");
    QTest::addColumn<bool>("optional");
    QTest::addRow("a plain event") << "Standup"
                                   << "Work" << false << false << false;
    QTest::addRow("an Optional calendar, any case, trimmed") << "Standup"
                                                             << " \toPTIONAL " << false << false << true;
    QTest::addRow("Optional Extras is not such a calendar") << "Standup"
                                                            << "Optional Extras" << false << false << false;
    QTest::addRow("optional: prefix") << "Optional: Book club"
                                      << "Work" << false << false << true;
    QTest::addRow("(optional) - prefix") << "(optional) - Book club"
                                         << "Work" << false << false << true;
    QTest::addRow("a trailing tag") << "Book club (team, OPTIONAL)"
                                    << "Work" << false << false << true;
    QTest::addRow("a tag without the word") << "Book club (team)"
                                            << "Work" << false << false << false;
    QTest::addRow("the word inside another word") << "Optionality review"
                                                  << "Work" << false << false << false;
    QTest::addRow("declined is never optional") << "Optional: Book club"
                                                << "Optional" << true << false << false;
    QTest::addRow("canceled is never optional") << "Optional: Book club"
                                                << "Work" << false << true << false;
}

void tst_OptionalEvents::isOptional()
{
    QFETCH(QString, title);
    QFETCH(QString, calendar);
    QFETCH(bool, declined);
    QFETCH(bool, canceled);
    QFETCH(bool, optional);
    Occurrence o;
    o.title = title;
    o.calendarTitle = calendar;
    o.declined = declined;
    o.canceled = canceled;
    QCOMPARE(OptionalEvents::isOptional(o), optional);
}

QTEST_MAIN(tst_OptionalEvents)
#include "tst_OptionalEvents.moc"
