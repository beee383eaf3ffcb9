// The loopback listener's reading of one request head: any bytes as the head a browser sent.
#include "kits/account/KestranoLoopbackReturn.h"

#include <QUrl>

#include <cstdint>
#include <cstdlib>

using tessel::KestranoLoopbackReturn;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(KestranoLoopbackReturn::maxHeadBytes)) return 0; // the listener never reads more
    const QString head = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const KestranoLoopbackReturn::Request request =
        KestranoLoopbackReturn::verdict(head, QStringLiteral("st4te"), QStringLiteral("127.0.0.1:8765"));
    // A code is only ever taken from a request that carried the right state.
    if (request.kind == KestranoLoopbackReturn::RequestKind::code &&
        !QUrl::fromPercentEncoding(head.toUtf8()).contains(QLatin1String("st4te")))
        std::abort();
    return 0;
}
