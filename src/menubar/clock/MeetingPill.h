#pragma once

#include "menubar/feed/DayEvent.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <optional>

namespace tessel::menubar {

struct ClockFace;

// The countdown pill beside the clock: from 15 minutes before a timed meeting until 5 minutes after
// its start, while it has not ended. Picks the meeting, writes its texts and draws it in the style and
// tint chosen in the settings (read afresh at every call). Stateless; main thread.
class MeetingPill
{
public:
    static constexpr int lead = 900; // seconds before the start
    static constexpr int tail = 300; // seconds after the start
    static constexpr const char *styleKey = "menubar.countdown.style";
    static constexpr const char *tintKey = "menubar.countdown.color";

    enum class Style { twoLayers, minutesFirst, minutesOnly };
    enum class Tint { gold, warm, graphite, clear };

    [[nodiscard]] static QList<Style> allStyles();
    [[nodiscard]] static QList<Tint> allTints();
    [[nodiscard]] static QString text(Style style);
    [[nodiscard]] static QString text(Tint tint);
    [[nodiscard]] static Style style();
    [[nodiscard]] static Tint tint();

    struct Colors
    {
        std::optional<QColor> fill;
        QColor ink;
    };

    // The first event of the list, in its order, that is timed and inside its window at `now`.
    [[nodiscard]] static std::optional<DayEvent> due(const QList<DayEvent> &events, const QDateTime &now);
    // The first instant after `now` at which the pill may change for these events: a meeting's window
    // opening or closing, or its minutes to the start stepping down; nothing when none will.
    [[nodiscard]] static std::optional<QDateTime> nextChange(const QList<DayEvent> &events,
                                                             const QDateTime &now);
    // Minutes to the start, rounded up: 0 at the start, negative after it.
    [[nodiscard]] static int minutes(const DayEvent &event, const QDateTime &now);
    // The meeting's part of the tray item's change key; carries the style and tint.
    [[nodiscard]] static QString label(const DayEvent &event, const QDateTime &now);
    [[nodiscard]] static QString label(const DayEvent &event, int mins, Style style, Tint tint);
    // The meeting's part of the accessibility text.
    [[nodiscard]] static QString spoken(const DayEvent &event, const QDateTime &now);
    [[nodiscard]] static QString spoken(const DayEvent &event, int mins);
    // The text when it has at most n characters, else its first n - 1 and "…".
    [[nodiscard]] static QString shortened(const QString &text, int n);
    [[nodiscard]] static Colors colors(Tint tint, int mins);
    // The pill, 22 points high.
    [[nodiscard]] static QImage image(const DayEvent &event, const QDateTime &now, double pointSize);
    // The pill of the face's meeting in the face's style and tint; the face must carry a meeting.
    [[nodiscard]] static QImage image(const ClockFace &face, double pointSize);

private:
    [[nodiscard]] static QString titleOf(const DayEvent &event);
    [[nodiscard]] static QImage image(const DayEvent &event, int mins, Style style, Tint tint,
                                      double pointSize);
    [[nodiscard]] static QImage minutesImage(Style style, Tint tint, const DayEvent &event, int mins,
                                             double pointSize);
    [[nodiscard]] static QImage twoLayersImage(Tint tint, const DayEvent &event, int mins);
};

} // namespace tessel::menubar
