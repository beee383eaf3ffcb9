/*
 * Turns fixture rows into event cards, frames them and passes them to a caller's render function
 * that writes the pictures. A card reads its facts from the shared cloud fill, so the fill is
 * global state here: cardOccurrence and shotEventCard put one row in, and cardsClear empties it
 * again. The order is therefore fill, build, render, clear. The matrix builds its views inside the
 * closures given to the render, so filling and building happen there and the clearing follows once
 * the render has returned.
 */
#include "calendar/shots/CardShots.h"

#include "calendar/detail/CompactCard.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"
#include "calendar/sheets/EventInspector.h"
#include "calendar/sheets/ShareSheet.h"
#include "calendar/shots/CardFixtures.h"
#include "calendar/shots/ShotFrame.h"
#include "calendar/store/CalendarStore.h"
#include "calendar/store/CloudFill.h"
#include "calendar/store/FixtureCalendar.h"

#include <QTimeZone>
#include <QUrl>

namespace tessel::calendar::TesselCalendarMenu {

namespace {
// The card of an occurrence (the card copies the preview) with a calendar store of its own, the card's
// child.
std::unique_ptr<EventDetailView> cardsCard(const Occurrence &occurrence, const EventCardPreview *preview,
                                           bool compact)
{
    // The store is made before the view because the setup passes it in. It becomes the view's
    // child afterwards, so the view deletes it; until then no object owns it.
    auto *store = new CalendarStore;
    EventDetailView::Setup setup;
    setup.store = store;
    auto view = std::make_unique<EventDetailView>(setup, occurrence, preview, compact);
    store->setParent(view.get());
    return view;
}

// The card of a state's fixture in a frame: the full card centred in the frame, or the compact card at
// its width on a grey backdrop, top-aligned.
std::unique_ptr<QWidget> cardsFramed(const QString &state, const QSize &size, bool compact)
{
    // Fills the shared cloud fill as a side effect, so this has to come before the card is built.
    const auto [occurrence, preview] = cardOccurrence(state);
    auto card = cardsCard(occurrence, &preview, compact);
    // The frame becomes the card's Qt parent and deletes it, so the unique_ptr has to let go here;
    // keeping it would delete the card twice.
    auto frame = std::make_unique<ShotFrame>(card.release(), size,
                                             compact ? ShotFrame::Align::top : ShotFrame::Align::centre);
    // Without filling, the card takes its hinted width, and hugging gives it the height it asks
    // for, so the backdrop shows below a card shorter than the frame.
    if (compact) {
        frame->setFillWidth(false);
        frame->setHugHeight(true);
        frame->setBackground(QColor::fromRgbF(0.5, 0.5, 0.5, 0.25));
    }
    return frame;
}

// A directory "/tmp/out" and the name "card-solo-dark-pop" give "/tmp/out/card-solo-dark-pop.png".
// The directory is not created here.
QString cardsPath(const QString &dir, const QString &name)
{
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Empty rows over one second of 1970: no card sees the facts of an earlier one.
void cardsClear()
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    CloudFill::shared().set({}, epoch, epoch.addSecs(1));
}
} // namespace

const QStringList &cardStates()
{
    return CardFixtures::states();
}

const QList<CalendarRef> &fixtureStore()
{
    // A function-local static, filled on the first call; later calls return the same list, so the
    // reference stays good.
    static const QList<CalendarRef> calendars = FixtureCalendar::calendars();
    return calendars;
}

std::pair<Occurrence, EventCardPreview> cardOccurrence(const QString &state)
{
    // The clock is read once, so the base time and the row are worked out from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime t = CardFixtures::base(now);
    const CloudFill::Row row = CardFixtures::row(state, t, now);
    // The range runs from one day before the base time (86400 s) to three days after it (259200
    // s), four days in all.
    CloudFill::shared().set({row}, t.addSecs(-86400), t.addSecs(259200));
    // A new calendar of the fixture's kind for every fixture.
    CalendarRef calendar = FixtureCalendar::calendars().constFirst();
    // The occurrence comes from the row first; the title and colour of the state's calendar then
    // replace what the conversion set, so these lines must stay after it.
    Occurrence occurrence = CloudFill::occurrence(row, calendar);
    occurrence.calendarTitle = CardFixtures::calendarTitle(state);
    occurrence.colorHex = CardFixtures::color(state);
    return {occurrence, CardFixtures::preview(state)};
}

// Returns the bare card without a frame. The state's row stays in the shared fill afterwards,
// since nothing here clears it.
std::unique_ptr<QWidget> cardFixture(const QString &state)
{
    const auto [occurrence, preview] = cardOccurrence(state);
    return cardsCard(occurrence, &preview, false);
}

bool shotCardMatrix(const QString &dir, const ShotRender &render)
{
    // Stays true as long as each render succeeds. With the seven states, two appearances and three
    // sizes there are 42 cards, and the two sheets in two appearances add 4, which makes 46 files.
    bool ok = true;
    const QStringList appearances{QStringLiteral("light"), QStringLiteral("dark")};
    for (const QString &state : cardStates()) {
        for (const QString &appearance : appearances) {
            const bool dark = appearance == QLatin1String("dark");
            const QString stem = QStringLiteral("card-") + state + QLatin1Char('-') + appearance;
            for (const auto &[name, size] : {std::pair{QStringLiteral("pop"), QSize(400, 560)},
                                             std::pair{QStringLiteral("full"), QSize(400, 1500)}}) {
                // The closure captures this plain copy by value, because not every compiler lets a
                // lambda capture a structured binding.
                const QSize framed = size;
                // The render stands to the left of the && so that it runs even when ok is already
                // false; the other way round, the first failure would skip the rest.
                ok = render([state, framed] { return cardsFramed(state, framed, false); }, QSizeF(framed),
                            dark, cardsPath(dir, stem + QLatin1Char('-') + name)) &&
                     ok;
                // Clears after the render, not before it, because the closure fills the cloud fill
                // while the render runs.
                cardsClear();
            }
            // The frame is as wide as a compact card and 1100 high. The height is an upper limit
            // for the card, which hugs its content at the top.
            const QSize compact(CompactCard::width, 1100);
            ok = render([state, compact] { return cardsFramed(state, compact, true); }, QSizeF(compact), dark,
                        cardsPath(dir, stem + QStringLiteral("-compact"))) &&
                 ok;
            cardsClear();
        }
    }
    // Taken once for both appearances: the closure below captures the text and tint made from it,
    // not the occurrence. The online row stays in the fill until the editor's closure replaces it
    // or cardsClear runs.
    const Occurrence online = cardOccurrence(QStringLiteral("online")).first;
    for (const QString &appearance : appearances) {
        const bool dark = appearance == QLatin1String("dark");
        // Title, time span, location and link are joined by line breaks; an occurrence without a
        // location leaves an empty line in third place.
        const QString text =
            QStringList{online.title, Format::span(online.start, online.end),
                        online.location.value_or(QString()), QString::fromUtf8(CardFixtures::webinarLink)}
                .join(QLatin1Char('\n'));
        // Sets the alpha byte above the red, green and blue ones: 0x3366CC becomes 0xFF3366CC.
        const QColor tint = QColor::fromRgb(QRgb(0xFF000000u | online.colorHex));
        ok = render(
                 [text, tint] {
                     auto *sheet = new ShareSheet(text, QStringLiteral("/tmp/TEST.ics"), tint, [](bool) {});
                     auto frame = std::make_unique<ShotFrame>(sheet, QSize(400, 330), ShotFrame::Align::top);
                     frame->setHugHeight(true);
                     frame->setBackground(Theme::ground());
                     return std::unique_ptr<QWidget>(std::move(frame));
                 },
                 QSizeF(400, 330), dark, cardsPath(dir, QStringLiteral("share-") + appearance)) &&
             ok;
        ok = render(
                 [] {
                     // Puts the solo row into the fill during the render, which is why the
                     // clearing at the end of the loop body comes after this render.
                     const Occurrence solo = cardOccurrence(QStringLiteral("solo")).first;
                     // The editor takes the store by reference, so the store comes first and is
                     // made its child afterwards. Qt deletes children in the QObject base
                     // destructor, after the editor's own destructor body, so the reference holds
                     // until then.
                     auto *store = new CalendarStore;
                     auto *editor = new EventInspector(
                         *store, solo, true, [] {}, [] {});
                     store->setParent(editor);
                     auto frame = std::make_unique<ShotFrame>(editor, QSize(380, 520), ShotFrame::Align::top);
                     frame->setHugHeight(true);
                     frame->setBackground(Theme::ground());
                     return std::unique_ptr<QWidget>(std::move(frame));
                 },
                 QSizeF(380, 520), dark, cardsPath(dir, QStringLiteral("editor-") + appearance)) &&
             ok;
        cardsClear();
    }
    return ok;
}

// Builds its row by hand instead of taking a card state's, and passes no preview, so the card has
// only the occurrence and the cloud fill's row to go by.
std::unique_ptr<QWidget> shotEventCard(bool optional)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime t = CardFixtures::base(now);
    CloudFill::Row r;
    r.id = QStringLiteral("test-card");
    r.title = optional ? QStringLiteral("TEST Screening (OPTIONAL, NOT REGISTERED)")
                       : QStringLiteral("TEST Forum Meeting");
    // Start and end lie 50400 s and 64800 s after the base time, both inside the one-day range
    // (86400 s) given to the fill below. Times moved beyond that range would need a wider one.
    r.start = t.addSecs(14 * 3600);
    r.end = t.addSecs(18 * 3600);
    r.calendarId = QString::fromUtf8(CardFixtures::testAddress);
    r.calendarName = optional ? QStringLiteral("Optional") : QStringLiteral("Test calendar");
    r.location = QStringLiteral("100 Test Street, Suite 1, Testville, GA 30000");
    CloudFill::Source source;
    source.by = QStringLiteral("Tiveris, from an invitation email");
    source.at = now;
    source.from = QUrl(QString::fromUtf8(CardFixtures::inviteLink));
    source.org = QStringLiteral("TEST Forum Group");
    source.why = QStringLiteral("TEST: invited by the forum chair");
    r.source = source;
    r.organizer = QString::fromUtf8(CardFixtures::chairAddress);
    r.notes = QStringLiteral("TEST: a reminder for the forum meeting. Bring the quarterly update.");
    r.attendees = {QStringLiteral("Test Guest One"), QStringLiteral("Test Guest Two"),
                   QStringLiteral("Test Guest Three")};
    r.reminders = QList<qint64>{10, 1440};
    r.isPrivate = true;
    r.selfResponse = QStringLiteral("accepted");
    r.repeats = true;
    // Must precede the building of the card. The row is left in place for the render, and
    // shotEventCardDone removes it once the picture is taken.
    CloudFill::shared().set({r}, t, t.addSecs(86400));
    const Occurrence occurrence = CloudFill::occurrence(r, fixtureStore().constFirst());
    auto card = cardsCard(occurrence, nullptr, false);
    return std::make_unique<ShotFrame>(card.release(), QSize(400, 1100), ShotFrame::Align::centre);
}

void shotEventCardDone()
{
    cardsClear();
}

} // namespace tessel::calendar::TesselCalendarMenu
