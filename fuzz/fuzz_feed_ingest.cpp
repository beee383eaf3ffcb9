// The account feed's events answer: any bytes as the JSON body; the objects of its "events" array (or of
// a bare array) go through the feed's reading of one answer: each event, join link and all, then the
// shown ones sorted. Each input is one read, as each answer is in the program, so the join links no
// later read asks about are let go as they are there.
#include "menubar/feed/FeedDecoder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

using tessel::menubar::FeedDecoder;

// The rules engine keeps its objects in a heap of its own, mapped outside malloc, which the leak
// checker does not scan: everything only that heap points to reads as leaked. This target checks
// memory errors and undefined behaviour; the other targets check leaks too.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("TZ", "Europe/London");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    // The first event builds the process's link engine; later ones reuse it.
    (void)FeedDecoder::dayEvent(
        QJsonObject{{QStringLiteral("start"), QStringLiteral("2026-01-05T09:00:00Z")},
                    {QStringLiteral("location"), QStringLiteral("https://zoom.us/j/1")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    QJsonArray items;
    if (document.isArray())
        items = document.array();
    else if (document.isObject())
        items = document.object().value(QStringLiteral("events")).toArray();
    QJsonArray events;
    for (const QJsonValue &item : items) {
        if (item.isObject()) events.append(item);
    }
    (void)FeedDecoder::shownEvents(events);
    return 0;
}
