#pragma once

#include "calendar/model/OccurrenceList.h"

#include <QList>
#include <QTimeZone>

namespace tessel::calendar {

// The duplicate finder's pass of the pairing rules over a list of occurrences (`Duplicates::candidates`
// and the finder's scans): it groups the occurrences by day, compares those of a day that may be one
// event, keeps the first pair found for each pair key and sorts them by the first one's start.
//
// A day's work stays linear in its occurrences however crowded the day is. Copies that read alike in
// kind, start, end and squashed title (the copies a sync loop leaves of one invitation) are one event
// to the rules: each is compared with the first of them only, and only that first one with the rest of
// the day, so N copies make N - 1 pairs. The others are compared with those that start within the
// rules' 900 seconds of them, at most `neighbours` later ones each, nearest start first; an ordinary day
// never has that many in a quarter hour, so there every pair the rules could take is compared.
//
// Pure: it reads only what it is given and holds nothing after a pass, so any thread may run it (the
// finder's background scans run it on "tessel.calendar.duplicates").
class DuplicatesSweep
{
public:
    // The most later occurrences each occurrence of a day is compared with.
    static constexpr int neighbours = 24;

    // A candidate as two places in the list: what the pass finds before anything is copied.
    struct Found
    {
        qsizetype first = 0;
        qsizetype second = 0;
        bool sure = false;
        friend bool operator==(const Found &, const Found &) = default;
    };
    struct Result
    {
        QList<Found> found;
        // How many pairs of occurrences the rules compared: the pass's work.
        qsizetype compared = 0;
    };

    [[nodiscard]] static Result run(const OccurrenceList &occurrences, const QTimeZone &zone);
};

} // namespace tessel::calendar
