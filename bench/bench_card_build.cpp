// Prints what the event card costs to build and to follow to a copy.
// - The compact card (the grid's popover, 352 wide) of an event with 200 guests and 50 KB of notes,
//   read from its calendar file through the calendar store: made, laid out and painted once. The floor,
//   in the same run, is a bare Qt column of the same width holding one word-wrapped label of the notes
//   and one label per guest, laid out and painted once.
// - Opening a copy listed under "Also on" by its occurrence id over the 10,000-event vdir (the copy
//   remembered from an earlier run, so the card looks it up in the store). The floor is the event
//   store's own query for the two days the card searches.
// Each figure is the median of several rounds; ratios are printed beside them.
#include "BenchVdir.h"
#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/EventDetailView.h"
#include "calendar/model/CardCopy.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/NetworkPath.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {

constexpr int cardRounds = 9;
constexpr int openRounds = 15;
constexpr int guestCount = 200;
constexpr qsizetype notesBytes = 50 * 1024;

double cardBenchMedian(const std::function<void()> &work, int rounds)
{
    work(); // warm-up
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

QString cardBenchNotes()
{
    QString notes;
    const QString line = QStringLiteral(
        "Agenda: numbers for the quarter, owners and next steps; see https://docs.example.com/plan ");
    while (notes.size() < notesBytes)
        notes += line;
    notes.truncate(notesBytes);
    return notes;
}

// An iCalendar text line folded at 75 octets, as files carry long lines.
QString cardBenchFolded(const QString &line)
{
    QString out;
    QString rest = line;
    while (rest.size() > 74) {
        out += rest.left(74) + QStringLiteral("\r\n ");
        rest = rest.mid(74);
    }
    return out + rest + QStringLiteral("\r\n");
}

// The card's event: an hour on the tree's first day, 200 guests, the long notes.
QString cardBenchEvent(const QDateTime &start, const QString &notes)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n"
                                  "UID:card@bench\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%1\r\nDTEND:%2\r\n"
                                  "SUMMARY:All hands\r\nLOCATION:Hall A\r\n"
                                  "ORGANIZER;CN=Bo Smith:mailto:bo@bench.example\r\n")
                       .arg(benchvdir::stamp(start), benchvdir::stamp(start.addSecs(3600)));
    QString escaped = notes;
    escaped.replace(QLatin1Char(';'), QStringLiteral("\\;")).replace(QLatin1Char(','), QStringLiteral("\\,"));
    text += cardBenchFolded(QStringLiteral("DESCRIPTION:") + escaped);
    for (int g = 0; g < guestCount; ++g)
        text +=
            cardBenchFolded(QStringLiteral("ATTENDEE;CN=Guest %1;PARTSTAT=%2:mailto:guest%1@bench.example")
                                .arg(g)
                                .arg(QLatin1String(g % 3 == 0   ? "ACCEPTED"
                                                   : g % 3 == 1 ? "NEEDS-ACTION"
                                                                : "TENTATIVE")));
    return text + QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
}

void cardBenchLayOutAndPaint(QWidget &widget, int width)
{
    widget.resize(width, std::max(1, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                                      : widget.sizeHint().height()));
    QPixmap canvas(widget.size());
    widget.render(&canvas);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    benchvdir::useFolders(dir.path());
    QApplication app(argc, argv);
    const benchvdir::Tree tree;
    tree.write();
    const QString notes = cardBenchNotes();
    const QDateTime cardStart = tree.base.addSecs(2 * 3600);
    benchvdir::writeFile(tree.folderOf(0) + QStringLiteral("card.ics"), cardBenchEvent(cardStart, notes));

    const Clock::Override clock([&] { return tree.base; });
    CalendarStore::Setup setup;
    setup.network = new NetworkPath;
    setup.window = CalendarStore::Range{tree.base.addDays(-14), tree.base.addDays(75)};
    CalendarStore store(setup);
    {
        QEventLoop loop;
        QObject::connect(&store, &CalendarStore::loadedChanged, &loop, &QEventLoop::quit);
        if (!store.loaded()) loop.exec();
    }
    const OccurrenceList &published = store.occurrences();
    const auto card = std::find_if(published.begin(), published.end(),
                                   [](const Occurrence &o) { return o.title == QLatin1String("All hands"); });
    if (card == published.end()) {
        std::fprintf(stderr, "bench_card_build: the card's event did not load\n");
        return 1;
    }
    const Occurrence cardOccurrence = *card;

    // The card, compact, with everything the store knows of its event.
    int cardHeight = 0;
    const double cardMs = cardBenchMedian(
        [&] {
            EventDetailView view(EventDetailView::Setup{&store, nullptr, nullptr}, cardOccurrence, nullptr,
                                 true);
            cardBenchLayOutAndPaint(view, EventDetailView::compactWidth);
            cardHeight = view.height();
        },
        cardRounds);
    const double cardFloorMs = cardBenchMedian(
        [&] {
            QWidget column;
            auto *layout = new QVBoxLayout(&column);
            auto *body = new QLabel(notes);
            body->setWordWrap(true);
            layout->addWidget(body);
            for (int g = 0; g < guestCount; ++g)
                layout->addWidget(new QLabel(QStringLiteral("Guest %1").arg(g)));
            cardBenchLayOutAndPaint(column, EventDetailView::compactWidth);
        },
        cardRounds);

    // A copy remembered from an earlier run: only its occurrence id is known. The one looked for sits
    // on the card's day, among that day's events.
    const EventDetailModel model(cardOccurrence, std::nullopt, true);
    std::vector<const Occurrence *> sameDay;
    for (const Occurrence &o : published)
        if (o.start.date() == cardOccurrence.start.date() && o.id != cardOccurrence.id) sameDay.push_back(&o);
    if (sameDay.empty()) {
        std::fprintf(stderr, "bench_card_build: no other event on the card's day\n");
        return 1;
    }
    CardCopy copy;
    copy.id = sameDay.back()->id;
    bool opened = false;
    const double openMs =
        cardBenchMedian([&] { opened = model.openCopy(copy, &store).has_value(); }, openRounds);
    // Any lookup by id alone must at least read the day's events from the event store.
    const QTimeZone here = QTimeZone::systemTimeZone();
    const QDateTime dayStart(cardOccurrence.start.toTimeZone(here).date(), QTime(0, 0), here);
    qsizetype foundAt = -1;
    const double openFloorMs = cardBenchMedian(
        [&] { foundAt = store.eventStore().events(dayStart, dayStart.addSecs(172800)).size(); }, openRounds);
    if (!opened || foundAt <= 0) {
        std::fprintf(stderr, "bench_card_build: the copy was not found\n");
        return 1;
    }

    std::printf("bench_card_build (%s build)\n", TESSEL_BUILD_TYPE);
    std::printf("compact card, %d guests, %lld characters of notes, %d px wide (%d px tall), median of %d:\n",
                guestCount, static_cast<long long>(notes.size()), EventDetailView::compactWidth, cardHeight,
                cardRounds);
    std::printf("  floor: bare Qt column of the notes and guests  %9.2f ms\n", cardFloorMs);
    std::printf("  card: made, laid out, painted                  %9.2f ms  (%.2f x floor)\n", cardMs,
                cardMs / cardFloorMs);
    std::printf(
        "open a copy by occurrence id, %d events in the vdir, %lld occurrences published, median of %d:\n",
        benchvdir::eventCount + 1, static_cast<long long>(published.size()), openRounds);
    std::printf("  floor: the event store's query of those days   %9.3f ms\n", openFloorMs);
    std::printf("  open(copy)                                     %9.3f ms  (%.2f x floor)\n", openMs,
                openMs / openFloorMs);
    return 0;
}
