#include "engine/AlertEngine.h"

namespace tessel {

std::function<void(const QString &)> AlertEngine::runErrorSink;

} // namespace tessel
