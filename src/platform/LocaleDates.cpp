#include "platform/LocaleDates.h"

#include <memory>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace tessel::LocaleDates {

namespace {
icu::UnicodeString localeDatesUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString localeDatesQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale localeDatesIcuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C) return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

icu::TimeZone *localeDatesZone(const QTimeZone &zone)
{
    const QByteArray id = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
    return icu::TimeZone::createTimeZone(localeDatesUnicode(QString::fromLatin1(id)));
}

UDate localeDatesInstant(const QDateTime &when)
{
    return UDate(when.toMSecsSinceEpoch());
}
} // namespace

QString patternFor(const QString &skeleton, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(localeDatesIcuLocale(locale), status));
    if (U_FAILURE(status) || !generator) return skeleton;
    const icu::UnicodeString pattern = generator->getBestPattern(localeDatesUnicode(skeleton), status);
    if (U_FAILURE(status)) return skeleton;
    return localeDatesQString(pattern);
}

QString formatPattern(const QDateTime &when, const QString &pattern, const QTimeZone &zone,
                      const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(localeDatesUnicode(pattern), localeDatesIcuLocale(locale), status);
    if (U_FAILURE(status)) return QString();
    format.adoptTimeZone(localeDatesZone(zone));
    icu::UnicodeString out;
    format.format(localeDatesInstant(when), out);
    return localeDatesQString(out);
}

QString formatSkeleton(const QDateTime &when, const QString &skeleton, const QTimeZone &zone,
                       const QLocale &locale)
{
    return formatPattern(when, patternFor(skeleton, locale), zone, locale);
}

QString fullDateShortTime(const QDateTime &when, const QTimeZone &zone, const QLocale &locale)
{
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kFull, icu::DateFormat::kShort, localeDatesIcuLocale(locale)));
    if (!format) return when.toString(Qt::ISODate);
    format->adoptTimeZone(localeDatesZone(zone));
    icu::UnicodeString out;
    format->format(localeDatesInstant(when), out);
    return localeDatesQString(out);
}

int weekOfYear(const QDateTime &when, const QTimeZone &zone, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(localeDatesZone(zone), localeDatesIcuLocale(locale), status));
    if (U_FAILURE(status) || !calendar) return 1;
    calendar->setTime(localeDatesInstant(when), status);
    const int week = calendar->get(UCAL_WEEK_OF_YEAR, status);
    return U_FAILURE(status) ? 1 : week;
}

} // namespace tessel::LocaleDates
