/*
 * Converts, rounds and writes a Celsius value in one ICU formatter chain, built anew for the call
 * so that no state is shared.
 */
#include "platform/LocaleTemperature.h"

#include <cmath>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

namespace tessel::LocaleTemperature {

std::optional<QString> weather(double celsius, const QLocale &locale)
{
    // ICU would write NaN or infinity as a symbol without reporting an error, so they are turned
    // away first.
    if (!std::isfinite(celsius)) return std::nullopt;
    const icu::Locale icuLocale(locale.language() == QLocale::C ? "en_US_POSIX"
                                                                : locale.name().toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    // The unit says what the input is and the usage picks what is shown. Rounding follows
    // conversion: 22 becomes 71.6 in Fahrenheit and reads 72°.
    const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::withLocale(icuLocale)
            .unit(icu::MeasureUnit::getCelsius())
            .usage("weather")
            .unitWidth(UNUM_UNIT_WIDTH_NARROW)
            .precision(icu::number::Precision::integer())
            .roundingMode(UNUM_ROUND_HALFUP)
            // -0.4° reads "0°", never "-0°".
            .sign(UNUM_SIGN_NEGATIVE);
    const icu::number::FormattedNumber formatted = formatter.formatDouble(celsius, status);
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace tessel::LocaleTemperature
