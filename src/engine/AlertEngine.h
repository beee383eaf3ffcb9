#pragma once

#include <QString>

#include <functional>

namespace tessel {

// The alert rules engine. Placeholder with the error sink only, until the rules script runs here.
class AlertEngine
{
public:
    // Receives each run-time error line of the rules script; the program entry points it at the
    // diagnostics log before the application starts.
    static std::function<void(const QString &)> runErrorSink;
};

} // namespace tessel
