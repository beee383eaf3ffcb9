// The strict reader of the feed's date texts: any text, as a date and as milliseconds, which must
// agree.
#include "engine/IsoDate.h"

#include <cstdint>
#include <cstdlib>

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TZ", "America/New_York");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QDateTime> date = IsoDate::parseDate(QVariant(text));
    const std::optional<double> ms = IsoDate::parseISOms(QVariant(text));
    if (date.has_value() != ms.has_value()) std::abort();
    if (date && !date->isValid()) std::abort();
    return 0;
}
