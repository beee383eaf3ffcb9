// The local typed-text parser: any text, typed at any moment of 2000 to 2100 in New York. The first
// four bytes pick the moment, the rest is the text (UTF-8). Every reading must keep the parser's
// promises: nothing exactly for a text of fewer than two characters; otherwise a title, the engine
// `rules`, no notes or link, whole days for an all-day event, an end after the start for a timed
// one, and the same reading twice.
#include "calendar/entry/QuickParse.h"
#include "platform/Defaults.h"

#include <QTextBoundaryFinder>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TESSEL_FUZZ_LSAN 1
#endif
#endif

using namespace tessel::calendar;

namespace {
const QTimeZone &fuzzNewYork()
{
    static const QTimeZone zone("America/New_York");
    return zone;
}

int fuzzGraphemes(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < 2 && finder.toNextBoundary() != -1)
        ++count;
    return count;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TZ", "America/New_York");
    // The settings suite lives for the process by design (never torn down); it is made here, before
    // the leak checks count, and left out of the one at exit.
    (void)QuickParse::defaultMinutes();
    (void)fuzzNewYork();
#ifdef TESSEL_FUZZ_LSAN
    __lsan_ignore_object(&tessel::Defaults::standard());
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // 1 January 2000 to 1 January 2100 UTC, in seconds.
    constexpr qint64 from = 946684800;
    constexpr qint64 span = 4102444800 - from;
    uint32_t seed = 0;
    const size_t seedBytes = size < sizeof seed ? size : sizeof seed;
    std::memcpy(&seed, data, seedBytes);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(from + qint64(seed) % span, fuzzNewYork());
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data) + seedBytes, qsizetype(size - seedBytes));

    const std::optional<ParsedEvent> reading = QuickParse::parse(text, now, fuzzNewYork());
    if (reading.has_value() != (fuzzGraphemes(text.trimmed()) >= 2)) std::abort();
    if (!reading) return 0;
    if (reading->title.isEmpty() || reading->engine != ParsedEvent::Engine::rules || reading->notes ||
        reading->url)
        std::abort();
    if (!reading->start.isValid() || !reading->end.isValid()) std::abort();
    if (reading->allDay) {
        const QDate day = reading->start.toTimeZone(fuzzNewYork()).date();
        if (reading->start != day.startOfDay(fuzzNewYork()) ||
            reading->end != day.addDays(1).startOfDay(fuzzNewYork()))
            std::abort();
    } else if (!(reading->end > reading->start)) {
        std::abort();
    }
    if (QuickParse::parse(text, now, fuzzNewYork()) != reading) std::abort();
    return 0;
}
