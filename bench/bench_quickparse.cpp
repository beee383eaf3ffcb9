// Prints the cost of one local parse as the entry surfaces run it at every keystroke: the median and
// 99th percentile of "Lunch with colleagues friday at 1pm at Cafe Luz" (10,000 calls after a warm-up,
// five rounds, the median round shown), the cold first call of the process (patterns and tables
// built), and the mean over the parser's documented examples. The floor is one match of one
// precompiled pattern over the same line, measured in the same run. Aim: well under 1 ms a parse.
#include "calendar/entry/QuickParse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessel::calendar;

namespace {

constexpr int calls = 10000;
constexpr int warmUp = 500;
constexpr int rounds = 5;

const QDateTime benchNow(QDate(2026, 3, 11), QTime(10, 0), QTimeZone::utc());
const QTimeZone benchZone(QTimeZone::utc());

const char *const benchExamples[] = {
    "x",
    "  a  ",
    "at 0",
    "Lunch with colleagues friday at 1pm",
    "dinner tonight",
    "Dinner tonight at 8pm",
    "call 11-1pm",
    "standup 9-9:15am",
    "dinner 6-8pm",
    "flight 10pm-1am",
    "meeting 3:00-4:00",
    "9:00-8:30",
    "meet 7:30",
    "meet 19:30",
    "Standup at 12",
    "Standup at 12am",
    "sync 25:99",
    "Party at midnight",
    "coffee at 10",
    "coffee at 10 Main Street",
    "Talk at 4 elm",
    "Drinks at 6 at The Pub",
    "Meet at the office at 5pm",
    "Lunch at noon @ Cafe Luz, ",
    "gym tomorrow morning",
    "Gym this evening",
    "review on friday",
    "review next friday",
    "report due wed",
    "Brunch on sat",
    "Brunch sat",
    "dentist March 3",
    "dentist March 11",
    "Dinner Dec. 24",
    "Trip 14th of April 2027",
    "Offsite feb 3rd, 2027",
    "dentist 3/4",
    "party 12/25/26",
    "x 1/1/2025",
    "Feb 30",
    "Trip 2/30",
    "yoga for 90 min",
    "Lunch friday 12:30 for 45 min",
    "Focus for 0.5 hours at 9am",
    "Planning for 2 hours tomorrow at 10",
    "offsite in 2 weeks",
    "in 0 days lunch",
    "tomorrow tonight",
    "Call mom on",
    "review 2026-03-20",
};

double elapsedUs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e3;
}

struct Round
{
    double median = 0;
    double p99 = 0;
};

Round timeCalls(const std::function<void()> &work)
{
    for (int i = 0; i < warmUp; ++i)
        work();
    std::vector<double> us;
    us.reserve(calls);
    for (int i = 0; i < calls; ++i)
        us.push_back(elapsedUs(work));
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))]};
}

Round medianRound(const std::function<void()> &work)
{
    std::vector<Round> all;
    for (int r = 0; r < rounds; ++r)
        all.push_back(timeCalls(work));
    std::sort(all.begin(), all.end(), [](const Round &a, const Round &b) { return a.median < b.median; });
    return all[all.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Settings from a folder of its own, so the person's own default length does not count.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    std::printf("bench_quickparse (%s build)\n", TESSEL_BUILD_TYPE);
    const QString line = QStringLiteral("Lunch with colleagues friday at 1pm at Cafe Luz");

    std::optional<ParsedEvent> reading;
    const double cold = elapsedUs([&] { reading = QuickParse::parse(line, benchNow, benchZone); });
    if (!reading || reading->place != QStringLiteral("Cafe Luz")) {
        std::printf("unexpected reading\n");
        return 1;
    }

    const Round parse = medianRound([&] { reading = QuickParse::parse(line, benchNow, benchZone); });
    const QRegularExpression one(QStringLiteral(R"(\b(?:at\s+)?(\d{1,2})(?:[:.](\d{2}))?\s*(am|pm)(?=\W))"),
                                 QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::UseUnicodePropertiesOption);
    const QString padded = QLatin1Char(' ') + line + QLatin1Char(' ');
    bool matched = false;
    const Round floor = medianRound([&] { matched = one.match(padded).hasMatch(); });
    if (!matched) return 1;

    std::vector<QString> examples;
    for (const char *example : benchExamples)
        examples.push_back(QString::fromUtf8(example));
    const int passes = 200;
    const double allUs = elapsedUs([&] {
        for (int p = 0; p < passes; ++p)
            for (const QString &example : examples)
                (void)QuickParse::parse(example, benchNow, benchZone);
    });

    std::printf("%-46s median %8.2f us   p99 %8.2f us   (%d calls x %d rounds)\n", "parse of the lunch line",
                parse.median, parse.p99, calls, rounds);
    std::printf("%-46s median %8.2f us   p99 %8.2f us\n", "floor: one pattern's match", floor.median,
                floor.p99);
    std::printf("%-46s %8.2f x\n", "parse / floor (medians)", parse.median / floor.median);
    std::printf("%-46s %8.2f us\n", "cold first call", cold);
    std::printf("%-46s %8.2f us   (%zu examples x %d)\n", "mean over the examples",
                allUs / double(examples.size() * passes), examples.size(), passes);
    return 0;
}
