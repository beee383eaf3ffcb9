// Readable failures for the AI kit's tests: QCOMPARE prints paths and reasons by their descriptions.
#pragma once

#include "kits/ai/NimbrelAIPath.h"

#include <QTest>

namespace tessel {

inline char *toString(const NimbrelAIPath &path)
{
    return QTest::toString(path.description());
}

inline char *toString(const NimbrelAIFallbackReason &reason)
{
    return QTest::toString(reason.description());
}

} // namespace tessel
