#pragma once

#include <QString>

namespace tessel {

// The update kit's two reporting channels. `trace` writes a sentence to the system log at once and
// appends it, stamped, to the updater log file; `status` traces a sentence and hands it to the host's
// `onStatus` on the main thread. Both are safe from any thread and return at once: file appends run
// one at a time, in call order, on the kit's log worker ("rk.update.log"), which lives for the process.
namespace RKUpdate {

void trace(const QString &text);
void status(const QString &text);
// The short clock time used inside status sentences: "h:mma" in the person's locale, lower-cased
// ("3:07pm").
[[nodiscard]] QString timeStamp();

// The updater log: the program's state folder + "/updater.log", chosen on first use, then settable.
[[nodiscard]] QString logPath();
void setLogPath(const QString &path);
// Appends one whole line (creating the folder and the file, 0644); a line that cannot be written is
// dropped, and nothing is reported.
void appendLogLine(const QByteArray &line);
// Blocks until every line traced so far is in the file.
void flushLog();

} // namespace RKUpdate

} // namespace tessel
