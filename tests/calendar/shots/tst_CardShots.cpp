/*
 * Checks the hooks that put fixture events, templates, sync lag and the tour in place for
 * screenshots. Building a card also places a matching row in the shared CloudFill, where the card
 * looks up its facts, so the tests examine both sides. That store is one shared object, which is
 * why cleanup clears it through shotEventCardDone after every test. The matrix tests pass in their
 * own render callback, so they see the order, sizes and outcome of the renders without writing
 * pictures.
 */
#include "calendar/detail/EventDetailView.h"
#include "calendar/entry/EntryStore.h"
#include "calendar/entry/EventTemplate.h"
#include "calendar/home/Tour.h"
#include "calendar/shots/CardFixtures.h"
#include "calendar/shots/CardShots.h"
#include "calendar/shots/ShotHooks.h"
#include "calendar/store/CloudFill.h"
#include "platform/Defaults.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tessel;
using namespace tessel::calendar;

// The event-card fixtures and the card matrix, drawn through a recording render that builds every
// view, and the screenshot hooks that set state.
class tst_CardShots : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matrixNamesAndCleanFill();
    void matrixGoesOnAfterAFailure();
    void unknownStateIsTheInvitation();
    void alldaySpansTwoFreeDays();
    void linksHasItsOwnGuests();
    void duplicateShowsOneCopy();
    void everyStateHasItsRowAndCard_data();
    void everyStateHasItsRowAndCard();
    void singleCardShotAndDone();
    void seedingTwiceLeavesFourNewTemplates();
    void behindOnThenOffLeavesNoFixture();
    void tourShotOpensAndCloses();

private:
    // Made anew in init and dropped in cleanup, so templates stored by one test are not found by
    // the next.
    std::unique_ptr<test::TempHome> m_home;
};

namespace {
// What one render call was given and what it found in the store. It is recorded because the rows
// have changed again by the time the matrix returns and the checks run.
struct CardsCall
{
    QString path;
    QSizeF size;
    bool dark = false;
    qsizetype rowsBefore = -1; // cloud fill rows when the render began
    qsizetype rowsBuilt = -1;  // and once its view was built
    QString rowTitle;
};
} // namespace

void tst_CardShots::init()
{
    m_home = std::make_unique<test::TempHome>();
}

void tst_CardShots::cleanup()
{
    // Runs after a failed test too, and before the home goes. Rows left in the shared store would
    // upset the tests that count exactly one row.
    TesselCalendarMenu::shotEventCardDone();
    m_home.reset();
}

void tst_CardShots::matrixNamesAndCleanFill()
{
    QList<CardsCall> calls;
    const bool ok = TesselCalendarMenu::shotCardMatrix(
        QStringLiteral("/out"),
        [&](const ShotView &view, const QSizeF &size, bool dark, const QString &path) {
            // Counted before view() is called, because building the view is what puts the state's
            // row in the store.
            const qsizetype before = CloudFill::shared().rows().size();
            std::unique_ptr<QWidget> built = view();
            const QList<CloudFill::Row> &rows = CloudFill::shared().rows();
            calls.append(
                {path, size, dark, before, rows.size(), rows.isEmpty() ? QString() : rows.first().title});
            // Tells the matrix whether this picture worked. The built widget is destroyed as the
            // callback returns, so no two views are alive together.
            return built != nullptr;
        });
    QVERIFY(ok);
    QStringList names;
    for (const CardsCall &c : calls)
        names << c.path;
    // The order is part of the check: state outermost, then light before dark, then the three
    // sizes.
    QStringList expected;
    for (const QString &state : TesselCalendarMenu::cardStates())
        for (const char *look : {"light", "dark"})
            for (const char *size : {"pop", "full", "compact"})
                expected << QStringLiteral("/out/card-%1-%2-%3.png").arg(state, look, size);
    // The share and editor pictures follow the cards, paired by look: both light ones, then both
    // dark ones.
    expected << "/out/share-light.png"
             << "/out/editor-light.png"
             << "/out/share-dark.png"
             << "/out/editor-dark.png";
    QCOMPARE(names, expected);
    // Seven states by two looks by three sizes give 42 cards, and the share and editor pairs add
    // 4. A new state raises this by 6, here and in the failure test.
    QCOMPARE(calls.size(), 46);
    // Each card image holds its own state's row alone; between images and after, none.
    for (const CardsCall &c : calls) {
        if (!c.path.contains("/card-")) continue;
        QCOMPARE(c.rowsBefore, 0);
        QCOMPARE(c.rowsBuilt, 1);
        // The part between the first and second hyphen: /out/card-invite-light-pop.png gives
        // invite. A state name with a hyphen of its own would be cut short here.
        const QString state = c.path.section('-', 1, 1);
        // Just the title is compared, so the times handed to the fixture may be anything.
        QCOMPARE(c.rowTitle,
                 CardFixtures::row(state, QDateTime::currentDateTime(), QDateTime::currentDateTime()).title);
    }
    QVERIFY(CloudFill::shared().rows().isEmpty());
    // Calls 0 to 2 are the first state's light pop, full and compact pictures; call 3 is its dark
    // pop.
    QCOMPARE(calls.at(0).size, QSizeF(400, 560));
    QCOMPARE(calls.at(1).size, QSizeF(400, 1500));
    QCOMPARE(calls.at(2).size, QSizeF(352, 1100));
    QCOMPARE(calls.at(3).dark, true);
}

void tst_CardShots::matrixGoesOnAfterAFailure()
{
    int attempts = 0;
    const bool ok = TesselCalendarMenu::shotCardMatrix(
        QStringLiteral("/out"),
        [&](const ShotView &, const QSizeF &, bool, const QString &) { return ++attempts != 3; });
    QVERIFY(!ok);
    // One failure makes the whole result false, yet the remaining 43 renders are still asked for.
    QCOMPARE(attempts, 46);
}

void tst_CardShots::unknownStateIsTheInvitation()
{
    // A name that is no state falls back to the invite fixture instead of giving an empty card.
    const auto [occurrence, preview] = TesselCalendarMenu::cardOccurrence(QStringLiteral("nonsense"));
    const auto [invite, invitePreview] = TesselCalendarMenu::cardOccurrence(QStringLiteral("invite"));
    QCOMPARE(occurrence.title, invite.title);
    QCOMPARE(occurrence.calendarTitle, QStringLiteral("TEST Forum"));
    QCOMPARE(preview.guests.size(), 11);
    QVERIFY(preview.canReply);
    QVERIFY(occurrence.id.startsWith(QStringLiteral("cloud|")));
}

void tst_CardShots::alldaySpansTwoFreeDays()
{
    const auto [occurrence, preview] = TesselCalendarMenu::cardOccurrence(QStringLiteral("allday"));
    // Midnight at the start of tomorrow: run on 11 March, it is 12 March 0:00.
    const QDateTime t = CardFixtures::base();
    QVERIFY(occurrence.isAllDay);
    QCOMPARE(occurrence.start, t);
    QCOMPARE(t.time(), QTime(0, 0));
    QCOMPARE(t.date(), QDate::currentDate().addDays(1));
    QCOMPARE(CloudFill::shared().rows().size(), 1);
    const CloudFill::Row row = CloudFill::shared().rows().first();
    // The end is exclusive: from 12 March 0:00, 48 hours reach 14 March 0:00 and so cover the 12th
    // and 13th.
    QCOMPARE(row.end, t.addSecs(48 * 3600));
    QVERIFY(row.transparent);
    QCOMPARE(occurrence.colorHex, 0xD9822Bu);
}

void tst_CardShots::linksHasItsOwnGuests()
{
    const auto [occurrence, preview] = TesselCalendarMenu::cardOccurrence(QStringLiteral("links"));
    QStringList names;
    for (const CardGuest &g : preview.guests)
        names << g.name;
    QCOMPARE(names, (QStringList{"You (TEST)", "Test Guest Ana", "Test Guest Ben", "Test Guest Cleo"}));
    // You are the organizer here, so there is no invitation to answer and canReply below is false,
    // unlike in the invite state.
    QVERIFY(preview.guests.first().me && preview.guests.first().organizer);
    QCOMPARE(preview.guests.at(2).status, CardGuest::Status::maybe);
    QCOMPARE(preview.guests.at(3).status, CardGuest::Status::noReply);
    QVERIFY(!preview.canReply);
    const CloudFill::Row row = CloudFill::shared().rows().first();
    QCOMPARE(row.selfResponse, QStringLiteral("accepted"));
    QCOMPARE(row.meetLink, QUrl(QStringLiteral("https://zoom.us/j/0000000000")));
    QCOMPARE(row.reminders, (QList<qint64>{30, 1440}));
}

void tst_CardShots::duplicateShowsOneCopy()
{
    const auto [occurrence, preview] = TesselCalendarMenu::cardOccurrence(QStringLiteral("duplicate"));
    // The card stands for one copy of the event and lists the other in alsoOn, with the calendar
    // it is on. Here the card is on the second address and the listed copy on the forum address.
    QCOMPARE(preview.alsoOn.size(), 1);
    QCOMPARE(preview.alsoOn.first().id, QStringLiteral("test-copy"));
    QCOMPARE(preview.alsoOn.first().calendar, QString::fromUtf8(CardFixtures::forumAddress));
    QCOMPARE(preview.alsoOn.first().detail,
             QStringLiteral("invitation from Test Organizer, 11 guests, awaiting your answer"));
    // The listed copy is described by text alone, with no occurrence behind it.
    QVERIFY(!preview.alsoOn.first().occurrence);
    QCOMPARE(occurrence.calendarTitle, QString::fromUtf8(CardFixtures::secondAddress));
}

void tst_CardShots::everyStateHasItsRowAndCard_data()
{
    // Values are streamed in the order of these columns and must match their types, hence the u on
    // the colors, which makes them quint32. The table is written out apart from cardStates(), so a
    // new state needs a row here as well.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<quint32>("color");
    QTest::addRow("invite") << "invite"
                            << "TEST Forum" << 0x2F6FD6u;
    QTest::addRow("optional") << "optional"
                              << "Optional" << 0x8E5BD0u;
    QTest::addRow("solo") << "solo"
                          << "TEST Home" << 0x2E9E5Bu;
    QTest::addRow("allday") << "allday"
                            << "TEST Work" << 0xD9822Bu;
    QTest::addRow("links") << "links"
                           << "TEST Work" << 0xD9822Bu;
    QTest::addRow("duplicate") << "duplicate"
                               << "second@example.net" << 0x2F6FD6u;
    QTest::addRow("online") << "online"
                            << "Optional" << 0x8E5BD0u;
}

void tst_CardShots::everyStateHasItsRowAndCard()
{
    QFETCH(QString, state);
    QFETCH(QString, calendar);
    QFETCH(quint32, color);
    std::unique_ptr<QWidget> card = TesselCalendarMenu::cardFixture(state);
    // A borrowed pointer to the widget that card owns, valid as long as card is.
    auto *view = qobject_cast<EventDetailView *>(card.get());
    QVERIFY(view);
    QVERIFY(!view->compact());
    QCOMPARE(view->occurrence().calendarTitle, calendar);
    QCOMPARE(view->occurrence().colorHex, color);
    QCOMPARE(CloudFill::shared().rows().size(), 1);
    // Every state uses the same row id, so the id can't tell which state is in the store. The
    // lookup that follows goes by title and start, so the fixture's row and its occurrence must
    // agree on both.
    QCOMPARE(CloudFill::shared().rows().first().id, QStringLiteral("test-card"));
    // The card finds the row's facts.
    QVERIFY(CloudFill::shared().origin(view->occurrence().title, view->occurrence().start));
}

void tst_CardShots::singleCardShotAndDone()
{
    for (const bool optional : {false, true}) {
        std::unique_ptr<QWidget> shot = TesselCalendarMenu::shotEventCard(optional);
        QCOMPARE(shot->size(), QSize(400, 1100));
        // The shot is a host of fixed size with the card somewhere inside it, unlike cardFixture,
        // which returns the card itself.
        const EventDetailView *card = shot->findChild<EventDetailView *>();
        QVERIFY(card);
        QCOMPARE(card->occurrence().title, optional
                                               ? QStringLiteral("TEST Screening (OPTIONAL, NOT REGISTERED)")
                                               : QStringLiteral("TEST Forum Meeting"));
        const CloudFill::Row row = CloudFill::shared().rows().first();
        QVERIFY(row.isPrivate && row.repeats);
        QCOMPARE(row.calendarName, optional ? QStringLiteral("Optional") : QStringLiteral("Test calendar"));
        // Clears the row while the shot widget still exists, so the second pass starts from an
        // empty store.
        TesselCalendarMenu::shotEventCardDone();
        QVERIFY(CloudFill::shared().rows().isEmpty());
    }
}

void tst_CardShots::seedingTwiceLeavesFourNewTemplates()
{
    // Reads the templates back from the defaults, not from the store object. A missing key gives
    // an empty list, and an entry that can't be parsed is dropped, which the size check below
    // would show.
    const auto stored = [] {
        const QByteArray data = Defaults::standard()
                                    .dataValue(QString::fromUtf8(EntryStore::templatesQAKey))
                                    .value_or(QByteArray());
        QList<EventTemplate> out;
        for (const QJsonValue &v : QJsonDocument::fromJson(data).array())
            if (const auto t = EventTemplate::fromJson(v)) out << *t;
        return out;
    };
    TesselCalendarMenu::seedShotTemplates();
    const QList<EventTemplate> first = stored();
    TesselCalendarMenu::seedShotTemplates();
    const QList<EventTemplate> second = stored();
    // Seeding replaces the earlier set; if it appended, there would be 8.
    QCOMPARE(second.size(), 4);
    QStringList titles;
    for (qsizetype i = 0; i < 4; ++i) {
        titles << second.at(i).title;
        // Compared place by place: the second seeding makes new templates with new ids, even
        // though the set looks the same.
        QVERIFY(second.at(i).id != first.at(i).id);
        QCOMPARE(second.at(i).minutes, qint64(30));
        QCOMPARE(second.at(i).hour, qint64(12));
        QVERIFY(!second.at(i).allDay);
    }
    QCOMPARE(titles, (QStringList{"TEST Weekly 1:1 (video)", "TEST Huddle", "TEST Phone call",
                                  "TEST Conference line"}));
    QVERIFY(second.at(0).url);
    QVERIFY(!second.at(1).url);
}

void tst_CardShots::behindOnThenOffLeavesNoFixture()
{
    CloudFill &fill = CloudFill::shared();
    // Taken before the first switch, as the mark the last check measures from.
    const qint64 generation = fill.generation();
    TesselCalendarMenu::shotBehind(true);
    QCOMPARE(fill.behind(), (CloudFill::AccountList{{QString::fromUtf8(CardFixtures::testAddress), 3}}));
    QVERIFY(fill.fixtureBehind());
    TesselCalendarMenu::shotBehind(false);
    QVERIFY(!fill.fixtureBehind());
    QVERIFY(fill.behind().isEmpty());
    // On and off must each move the generation: starting from 7, one step gives 8 and fails, two
    // give 9 and pass.
    QVERIFY(fill.generation() > generation + 1);
}

void tst_CardShots::tourShotOpensAndCloses()
{
    TesselCalendarMenu::tourShot(5);
    // QCOMPARE wants the same type on both sides, so the expected index is wrapped in an optional
    // too.
    QCOMPARE(Tour::shared().index(), std::optional<int>(5));
    // An empty optional closes the tour, and the index then holds no value, which is distinct from
    // index 0.
    TesselCalendarMenu::tourShot(std::nullopt);
    QVERIFY(!Tour::shared().index());
}

QTEST_MAIN(tst_CardShots)
#include "tst_CardShots.moc"
