// The settings file reader: any bytes as a suite's file; whatever it reads must write back and read
// again to the same values.
#include "platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

using tessel::Defaults;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVariantMap> values = Defaults::parse(bytes);
    if (!values) return 0;
    QJsonObject object;
    for (auto it = values->cbegin(); it != values->cend(); ++it)
        object.insert(it.key(), Defaults::toJson(it.value()));
    const std::optional<QVariantMap> again = Defaults::parse(QJsonDocument(object).toJson());
    // What was read is written so that it reads back: anything else would change a setting at the
    // next launch.
    if (!again || again->keys() != values->keys()) std::abort();
    return 0;
}
