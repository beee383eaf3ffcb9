/*
 * Writes times as text through ICU in two steps: a skeleton is resolved to the locale's best
 * pattern, then a formatter built for that pattern writes the time in the requested zone. The
 * products of both steps sit in one process-wide cache behind one mutex, under keys that start
 * with the ICU locale name. The mutex is not recursive, so the public functions take it themselves
 * and the helpers below them expect it held. The week number bypasses the cache with a calendar of
 * its own. A background worker fills the cache early by calling the same public functions and
 * dropping their text.
 */
#include "platform/LocaleDates.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <thread>
#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace tessel::LocaleDates {

namespace {
icu::UnicodeString localeDatesUnicode(const QString &text)
{
    // Both libraries hold UTF-16, so the units pass unconverted. This constructor copies them, so
    // the result does not depend on `text` staying alive.
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString localeDatesQString(const icu::UnicodeString &text)
{
    // ICU's buffer need not end in a NUL, hence the explicit length.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale localeDatesIcuLocale(const QLocale &locale)
{
    // QLocale names this locale "C", which is not an ICU locale name; en_US_POSIX is ICU's plain
    // counterpart.
    if (locale.language() == QLocale::C) return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

// The caller owns the returned zone. Both users hand it straight to an ICU call that adopts it, so
// it must not be deleted here or there.
icu::TimeZone *localeDatesZone(const QTimeZone &zone)
{
    // An invalid zone means the system's zone. ICU answers an id it does not know with a zone that
    // behaves like GMT, not with null.
    const QByteArray id = zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId();
    return icu::TimeZone::createTimeZone(localeDatesUnicode(QString::fromLatin1(id)));
}

UDate localeDatesInstant(const QDateTime &when)
{
    // UDate is a double counting milliseconds since the epoch, so the zone `when` carries does not
    // matter; the output zone is set separately.
    return UDate(when.toMSecsSinceEpoch());
}

// Generators, best patterns and formatters are costly to make (ICU reads the locale's data and
// enumerates its formats), so each is made once per locale and kept, and used under the cache's lock.
struct LocaleDatesCache
{
    // Guards the four hashes and also the use of the ICU objects in them, so it stays held while a
    // formatter writes.
    QMutex lock;
    QHash<QString, std::shared_ptr<icu::DateTimePatternGenerator>> generators; // by ICU locale name
    QHash<QString, QString> patterns;                                          // locale, skeleton
    QHash<QString, std::shared_ptr<icu::DateFormat>> formats;                  // locale, pattern
    QHash<QString, std::shared_ptr<icu::DateFormat>> fullShort;                // by ICU locale name
};

// Enough for every pattern and locale the program writes; a cache that grows past it starts again.
constexpr qsizetype localeDatesCacheCap = 512;

LocaleDatesCache &localeDatesCache()
{
    // Allocated once and left alive on purpose: the worker is joined during static destruction and
    // may still be using the cache then.
    static LocaleDatesCache *cache = new LocaleDatesCache;
    return *cache;
}

// Stores a value and returns an iterator to it, usable until the hash next changes, so callers
// hold the lock while they read through it. With 512 entries present, the next new key empties the
// hash first and ends up as its single entry.
template <typename T>
typename QHash<QString, T>::const_iterator localeDatesRemember(QHash<QString, T> &hash, const QString &key,
                                                               const T &value)
{
    if (hash.size() >= localeDatesCacheCap) hash.clear();
    return hash.insert(key, value);
}

// The locale's generator, made on first use; callers hold the cache's lock.
icu::DateTimePatternGenerator *localeDatesGenerator(LocaleDatesCache &cache, const icu::Locale &locale)
{
    const QString key = QString::fromLatin1(locale.getName());
    if (const auto found = cache.generators.constFind(key); found != cache.generators.constEnd())
        return found->get();
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // A failure is not remembered, so the next call tries again.
    if (U_FAILURE(status) || !generator) return nullptr;
    return localeDatesRemember(cache.generators, key, generator)->get();
}

// Callers hold the cache's lock: a formatter is not safe to use from two threads at once.
QString localeDatesWrite(icu::DateFormat &format, const QDateTime &when, const QTimeZone &zone)
{
    // The cached formatter keeps the zone of its previous use, so the zone is set before each
    // write; otherwise a Paris time could come out in the zone of an earlier Tokyo call. The
    // formatter adopts the new zone and frees the old one.
    format.adoptTimeZone(localeDatesZone(zone));
    icu::UnicodeString out;
    format.format(localeDatesInstant(when), out);
    return localeDatesQString(out);
}

// The worker of prepareInBackground, joined when the process ends.
struct LocaleDatesPreparer
{
    std::thread worker;
    ~LocaleDatesPreparer()
    {
        // Destroying a std::thread that is still joinable would terminate the process.
        if (worker.joinable()) worker.join();
    }
};
} // namespace

QString patternFor(const QString &skeleton, const QLocale &locale)
{
    const icu::Locale icuLocale = localeDatesIcuLocale(locale);
    // The newline keeps the two parts of the key apart, as in "en_US", newline, "EEEMMMd".
    const QString key = QString::fromLatin1(icuLocale.getName()) + QLatin1Char('\n') + skeleton;
    LocaleDatesCache &cache = localeDatesCache();
    QMutexLocker lock(&cache.lock);
    if (const auto found = cache.patterns.constFind(key); found != cache.patterns.constEnd()) return *found;
    icu::DateTimePatternGenerator *generator = localeDatesGenerator(cache, icuLocale);
    // Without a generator the skeleton itself serves as the pattern: its letters are pattern
    // letters, so a date still appears, only in the skeleton's order. This fallback is not cached.
    if (!generator) return skeleton;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = generator->getBestPattern(localeDatesUnicode(skeleton), status);
    if (U_FAILURE(status)) return skeleton;
    const QString text = localeDatesQString(pattern);
    localeDatesRemember(cache.patterns, key, text);
    return text;
}

QString formatPattern(const QDateTime &when, const QString &pattern, const QTimeZone &zone,
                      const QLocale &locale)
{
    const icu::Locale icuLocale = localeDatesIcuLocale(locale);
    const QString key = QString::fromLatin1(icuLocale.getName()) + QLatin1Char('\n') + pattern;
    LocaleDatesCache &cache = localeDatesCache();
    QMutexLocker lock(&cache.lock);
    auto found = cache.formats.constFind(key);
    if (found == cache.formats.constEnd()) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_shared<icu::SimpleDateFormat>(localeDatesUnicode(pattern), icuLocale, status);
        // ICU rejected the pattern or could not load the locale's data; the caller gets an empty
        // string and nothing is cached.
        if (U_FAILURE(status)) return QString();
        found = localeDatesRemember(cache.formats, key, std::shared_ptr<icu::DateFormat>(made));
    }
    return localeDatesWrite(**found, when, zone);
}

QString formatSkeleton(const QDateTime &when, const QString &skeleton, const QTimeZone &zone,
                       const QLocale &locale)
{
    // patternFor has released the lock by the time formatPattern takes it. Holding it across both
    // would deadlock.
    return formatPattern(when, patternFor(skeleton, locale), zone, locale);
}

QString fullDateShortTime(const QDateTime &when, const QTimeZone &zone, const QLocale &locale)
{
    const icu::Locale icuLocale = localeDatesIcuLocale(locale);
    const QString key = QString::fromLatin1(icuLocale.getName());
    LocaleDatesCache &cache = localeDatesCache();
    QMutexLocker lock(&cache.lock);
    auto found = cache.fullShort.constFind(key);
    if (found == cache.fullShort.constEnd()) {
        std::shared_ptr<icu::DateFormat> made(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kFull, icu::DateFormat::kShort, icuLocale));
        // This factory has no status argument and signals failure with a null pointer.
        if (!made) return when.toString(Qt::ISODate);
        found = localeDatesRemember(cache.fullShort, key, made);
    }
    return localeDatesWrite(**found, when, zone);
}

void prepareInBackground(const QStringList &skeletons)
{
    // A function-local static, so its destructor joins the worker at process exit.
    static LocaleDatesPreparer preparer;
    // A started thread stays joinable even after its work is done, so a second call returns here,
    // also when it brings other skeletons.
    if (preparer.worker.joinable()) return;
    // The list is captured by value because the worker can outlive the caller's copy.
    preparer.worker = std::thread([skeletons] {
        // The instant is arbitrary; what counts is the formatters and patterns left in the cache.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QTimeZone zone = QTimeZone::systemTimeZone();
        (void)fullDateShortTime(now, zone);
        for (const QString &skeleton : skeletons)
            (void)formatSkeleton(now, skeleton, zone);
    });
}

int weekOfYear(const QDateTime &when, const QTimeZone &zone, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone. The locale's rules can change the answer: 1 January 2027, a
    // Friday, is in week 1 for en_US but in week 53 for de_DE, where a first week needs four days.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(localeDatesZone(zone), localeDatesIcuLocale(locale), status));
    if (U_FAILURE(status) || !calendar) return 1;
    calendar->setTime(localeDatesInstant(when), status);
    const int week = calendar->get(UCAL_WEEK_OF_YEAR, status);
    // Failures read as week 1, so callers get a usable number but cannot tell an error from a real
    // first week.
    return U_FAILURE(status) ? 1 : week;
}

} // namespace tessel::LocaleDates
