#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace tessel {

// Dates written for people in the locale's own order and punctuation, through ICU: a skeleton such as
// "EEE MMM d" becomes that locale's best pattern ("EEE, MMM d" in English, "EEE d MMM" in French).
// Used by the menu bar clock and the panel. Each locale's pattern generator, best patterns and
// formatters are made once and kept for the process, and used under one lock; safe from any thread.
// English patterns from ICU put U+202F (narrow no-break space) before AM/PM.
namespace LocaleDates {
// The locale's best pattern for a skeleton.
[[nodiscard]] QString patternFor(const QString &skeleton, const QLocale &locale = QLocale());
// `when` in `zone`, written with the locale's best pattern for the skeleton.
[[nodiscard]] QString formatSkeleton(const QDateTime &when, const QString &skeleton, const QTimeZone &zone,
                                     const QLocale &locale = QLocale());
// `when` in `zone`, written with a fixed ICU pattern (the locale still gives names and AM/PM).
[[nodiscard]] QString formatPattern(const QDateTime &when, const QString &pattern, const QTimeZone &zone,
                                    const QLocale &locale = QLocale());
// The full date with the short time ("Saturday, November 28, 2026 at 7:05 PM" in English).
[[nodiscard]] QString fullDateShortTime(const QDateTime &when, const QTimeZone &zone,
                                        const QLocale &locale = QLocale());
// The week of the year under the locale's week rules (first weekday, minimal days in the first week).
[[nodiscard]] int weekOfYear(const QDateTime &when, const QTimeZone &zone, const QLocale &locale = QLocale());
// Makes the default locale's generator, the full date with short time and the best patterns of
// `skeletons` on a worker thread, so that the first answers on the caller's thread find them made.
// Once per process; the worker is joined at exit.
void prepareInBackground(const QStringList &skeletons);
} // namespace LocaleDates

} // namespace tessel
