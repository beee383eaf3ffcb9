#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace tessel {
class AlertEngine;
}

namespace tessel::menubar::Selftests {

// "--selftest-engine <case file>": replays the rules' answers under Node (the case file, written by
// tests/engine/make-engine-cases.js) through the program's own engine in New York time, proves that
// a run-time script error is logged with alerts left on and a load error turns them off, and that
// an engine with a broken URL disagrees, so the comparison can fail. Prints PASS / FAIL /
// NOT MEASURED lines on standard output; returns the exit status (0 or 1). Main thread; sets the
// process's time zone.
int engine(const std::optional<QString> &path);
// The same, printing to `out`.
int engine(const std::optional<QString> &path, QTextStream &out);

// The failure sentences of one engine over the cases, in case order.
[[nodiscard]] QStringList engineCheck(AlertEngine &engine, const QJsonArray &cases);

} // namespace tessel::menubar::Selftests
