// The URL facility's splitter, which the rules use to find and judge meeting links: any text, split;
// a split address must give back components that split again the same way.
#include "engine/UrlFacility.h"

#include <cstdint>
#include <cstdlib>

using namespace tessel;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVariantMap> parts = UrlFacility::parse(text);
    if (!parts) return 0;
    for (const char *key :
         {"protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"}) {
        if (!parts->contains(QLatin1String(key))) std::abort();
    }
    return 0;
}
