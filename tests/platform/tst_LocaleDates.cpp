/*
 * Compares the dates LocaleDates writes with those of ICU objects built for a single call. The
 * fresh helpers turn a skeleton or a style into an ICU formatter, set the zone and format one
 * fixed instant, and the tests expect the same text from LocaleDates across locales, zones,
 * repeated calls and threads. Fixed strings are used where a mix-up between locales must show by
 * itself. Since LocaleDates keeps its objects for the process, what one test asked for can still
 * be there when the next one runs.
 */
#include "platform/LocaleDates.h"

#include <QtTest>

#include <memory>
#include <thread>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

using namespace tessel;

namespace {
// Wednesday 18 November 2026, 11:06:40 UTC. It is the same day in each zone used here, so the
// zones differ in the hour alone.
const QDateTime localeDatesFixed = QDateTime::fromSecsSinceEpoch(1795000000, Qt::UTC);

// Both sides hold UTF-16, so the units are copied without conversion. The length is passed because
// ICU's buffer need not end in a null.
QString localeDatesText(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString localeDatesUnicode(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// What ICU answers with objects made for this one call: the kept ones must answer the same.
QString freshFormat(icu::DateFormat *format, const QTimeZone &zone)
{
    std::unique_ptr<icu::DateFormat> owned(format);
    // adoptTimeZone takes ownership of the new zone, so it must not be deleted here.
    owned->adoptTimeZone(icu::TimeZone::createTimeZone(localeDatesUnicode(QString::fromLatin1(zone.id()))));
    icu::UnicodeString out;
    // UDate counts milliseconds since 1970, hence toMSecsSinceEpoch and not seconds.
    owned->format(UDate(localeDatesFixed.toMSecsSinceEpoch()), out);
    return localeDatesText(out);
}

// Works in two steps: the generator turns the skeleton, a mere list of wanted fields, into the
// locale's own pattern, such as "EEE, MMM d" for "EEE MMM d" in en_US, and a formatter then writes
// with that pattern. The locale goes into both, as one decides the order and the other the names.
QString freshSkeleton(const QString &skeleton, const char *locale, const QTimeZone &zone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale), status));
    const icu::UnicodeString pattern = generator->getBestPattern(localeDatesUnicode(skeleton), status);
    // The raw pointer is handed over: freshFormat puts it in a unique_ptr and frees it.
    return freshFormat(new icu::SimpleDateFormat(pattern, icu::Locale(locale), status), zone);
}

QString freshFullShort(const char *locale, const QTimeZone &zone)
{
    return freshFormat(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull,
                                                               icu::DateFormat::kShort, icu::Locale(locale)),
                       zone);
}
} // namespace

// Locale dates keep each locale's generator, patterns and formatters: what they write is what ICU
// writes with objects made afresh, for every locale asked for in turn, from several threads at once.
class tst_LocaleDates : public QObject
{
    Q_OBJECT

private slots:
    void keptFormatsWriteWhatFreshOnesWrite_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("zone");
        // Six locales by two zones give twelve rows. The second zone follows right after the
        // first, so a kept formatter still set to the old zone would be caught: "h:mm a" means
        // 6:06 in New York but 16:36 in Kolkata.
        for (const char *locale : {"en_US", "fr_FR", "de_DE", "ja_JP", "ar_EG", "th_TH"})
            for (const char *zone : {"America/New_York", "Asia/Kolkata"})
                QTest::addRow("%s %s", locale, zone)
                    << QString::fromLatin1(locale) << QString::fromLatin1(zone);
    }
    void keptFormatsWriteWhatFreshOnesWrite()
    {
        QFETCH(QString, locale);
        QFETCH(QString, zone);
        const QLocale qlocale(locale);
        const QTimeZone tz(zone.toLatin1());
        const QByteArray name = locale.toLatin1();
        // Twice: the first answer makes the kept objects, the second uses them.
        for (int round = 0; round < 2; ++round) {
            for (const char *skeleton : {"EEE MMM d", "h:mm a", "MMMM yyyy", "yMMMd"}) {
                const QString s = QString::fromLatin1(skeleton);
                QCOMPARE(LocaleDates::formatSkeleton(localeDatesFixed, s, tz, qlocale),
                         freshSkeleton(s, name.constData(), tz));
            }
            QCOMPARE(LocaleDates::fullDateShortTime(localeDatesFixed, tz, qlocale),
                     freshFullShort(name.constData(), tz));
        }
    }

    void eachLocaleKeepsItsOwnPatterns()
    {
        const QTimeZone utc("UTC");
        QCOMPARE(LocaleDates::patternFor(QStringLiteral("EEE MMM d"), QLocale(QStringLiteral("en_US"))),
                 QStringLiteral("EEE, MMM d"));
        QCOMPARE(LocaleDates::patternFor(QStringLiteral("EEE MMM d"), QLocale(QStringLiteral("fr_FR"))),
                 QStringLiteral("EEE d MMM"));
        // Asked again after French, to show that the French pattern did not take the place of the
        // English one.
        QCOMPARE(LocaleDates::patternFor(QStringLiteral("EEE MMM d"), QLocale(QStringLiteral("en_US"))),
                 QStringLiteral("EEE, MMM d"));
        // The same pattern in two locales: two formatters, each with its own names.
        QCOMPARE(LocaleDates::formatPattern(localeDatesFixed, QStringLiteral("EEEE"), utc,
                                            QLocale(QStringLiteral("en_US"))),
                 QStringLiteral("Wednesday"));
        QCOMPARE(LocaleDates::formatPattern(localeDatesFixed, QStringLiteral("EEEE"), utc,
                                            QLocale(QStringLiteral("fr_FR"))),
                 QStringLiteral("mercredi"));
        // The default locale is read on every call, not once.
        const QLocale saved;
        // Both answers are taken and the default put back before anything is compared, because a
        // failing QCOMPARE returns at once and would leave the changed default to later tests.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QString german = LocaleDates::formatSkeleton(localeDatesFixed, QStringLiteral("EEEE"), utc);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        const QString english = LocaleDates::formatSkeleton(localeDatesFixed, QStringLiteral("EEEE"), utc);
        QLocale::setDefault(saved);
        QCOMPARE(german, QStringLiteral("Mittwoch"));
        QCOMPARE(english, QStringLiteral("Wednesday"));
    }

    void preparedFormatsAnswerLikeUnpreparedOnes()
    {
        const QStringList skeletons{QStringLiteral("h:mm a"), QStringLiteral("EEE MMM d")};
        LocaleDates::prepareInBackground(skeletons);
        // Asked at once, while the worker may still be making them.
        const QTimeZone zone("Europe/Paris");
        // No locale is passed here, so the default one applies, and the expected text must be
        // built for that same locale.
        const QString when = LocaleDates::fullDateShortTime(localeDatesFixed, zone);
        const QString time = LocaleDates::formatSkeleton(localeDatesFixed, skeletons.first(), zone);
        // The C locale is written as ICU's POSIX English.
        const QByteArray name =
            QLocale().language() == QLocale::C ? QByteArray("en_US_POSIX") : QLocale().name().toLatin1();
        QCOMPARE(when, freshFullShort(name.constData(), zone));
        QCOMPARE(time, freshSkeleton(skeletons.first(), name.constData(), zone));
        // Once per process: a second call is harmless.
        LocaleDates::prepareInBackground(skeletons);
    }

    void threadsShareTheKeptFormats()
    {
        const QTimeZone zone("Asia/Tokyo");
        const QLocale locale(QStringLiteral("ja_JP"));
        // The expected texts are made before any thread starts, so the threads only read them.
        const QString expected = freshSkeleton(QStringLiteral("yMMMd"), "ja_JP", zone);
        const QString expectedFull = freshFullShort("ja_JP", zone);
        // Threads count mismatches instead of calling QCOMPARE, whose early return would only
        // leave the lambda. Six threads, 50 rounds and two calls a round make 600 answers, and
        // each must be right.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i) {
                    if (LocaleDates::formatSkeleton(localeDatesFixed, QStringLiteral("yMMMd"), zone,
                                                    locale) != expected)
                        ++wrong;
                    if (LocaleDates::fullDateShortTime(localeDatesFixed, zone, locale) != expectedFull)
                        ++wrong;
                }
            });
        // All threads are joined before the count is read; they also hold references to locals of
        // this function, which must outlive them.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_LocaleDates)
#include "tst_LocaleDates.moc"
