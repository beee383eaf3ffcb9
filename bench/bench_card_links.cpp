// Prints what one read of the event card's link members costs when the notes are long: `callLink`,
// `webLink`, `originLines` and the facts, each over 50 KB of notes holding 200 links (the one meeting
// link last, so every search walks the whole text). Each figure is the median of five rounds of 200
// reads after a warm-up. The floor, measured in the same run, is one pass of the link finder over the
// same notes: every member runs at least one such pass, so the ratio says how much each adds to it.
#include "calendar/detail/EventDetailModel.h"
#include "calendar/detail/EventFacts.h"
#include "calendar/store/CloudFill.h"
#include "platform/LinkFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {

constexpr int reads = 200;
constexpr int warmUp = 20;
constexpr int rounds = 5;
constexpr int links = 200;
constexpr qsizetype notesSize = 50 * 1024;

QString benchNotes()
{
    QString notes;
    const QString filler = QStringLiteral("Agenda item, owner and notes for the review; ");
    for (int i = 0; i < links - 1; ++i) {
        while (notes.size() < (i + 1) * notesSize / links - 60)
            notes += filler;
        notes += QStringLiteral("see https://docs.example.com/plan/%1 ").arg(i);
    }
    while (notes.size() < notesSize - 40)
        notes += filler;
    notes += QStringLiteral("Join https://zoom.us/j/123456789");
    return notes;
}

// The median time of one call, in microseconds.
double benchMedianMicros(const std::function<void()> &work)
{
    for (int i = 0; i < warmUp; ++i)
        work();
    std::vector<double> perRound;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < reads; ++i)
            work();
        perRound.push_back(double(timer.nsecsElapsed()) / 1000.0 / reads);
    }
    std::sort(perRound.begin(), perRound.end());
    return perRound[perRound.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);

    Occurrence occurrence;
    occurrence.id = QStringLiteral("evt|work/review");
    occurrence.title = QStringLiteral("Review");
    occurrence.start = QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc());
    occurrence.end = occurrence.start.addSecs(3600);
    occurrence.location = QStringLiteral("Room 4");
    EventRecord event;
    event.title = occurrence.title;
    event.notes = benchNotes();
    event.url = QStringLiteral("https://example.com/event");
    Participant organizer;
    organizer.url = QStringLiteral("mailto:bo@example.com");
    event.organizer = organizer;
    CloudFill fill;
    EventDetailModel card(occurrence, std::nullopt, false, &fill);
    card.setEvent(event);

    size_t sink = 0;
    const double floor = benchMedianMicros([&] { sink += size_t(LinkFinder::find(event.notes).size()); });
    const double call = benchMedianMicros([&] { sink += card.callLink().has_value(); });
    const double web = benchMedianMicros([&] { sink += card.webLink().has_value(); });
    const double origin = benchMedianMicros([&] { sink += size_t(card.originLines().size()); });
    const double facts =
        benchMedianMicros([&] { sink += size_t(EventFacts::facts(occurrence, event, std::nullopt).size()); });

    std::printf(
        "bench_card_links (%s build): %lld characters of notes, %d links, median of %d rounds of %d reads\n",
        TESSEL_BUILD_TYPE, static_cast<long long>(event.notes.size()), links, rounds, reads);
    std::printf("  floor: one link-finder pass   %9.1f us\n", floor);
    const auto line = [&](const char *name, double micros) {
        std::printf("  %-28s %9.1f us  (%.2f x floor)\n", name, micros, micros / floor);
    };
    line("callLink", call);
    line("webLink", web);
    line("originLines", origin);
    line("facts", facts);
    line("all four, one card read", call + web + origin + facts);
    return sink == 0 ? 1 : 0;
}
