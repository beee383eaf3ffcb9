#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace tessel::calendar {

// The window commands that menus send to the calendar window. Each command's text is its name.
enum class TesselCommand { today, search, settings, newEvent, ask, agenda, duzeradez, year, prefs };

// The command whose text is exactly `raw`; none for any other text.
[[nodiscard]] std::optional<TesselCommand> tesselCommandFromText(const QString &raw);
[[nodiscard]] QString text(TesselCommand command);

// The process-wide bus of "tessel.command". `send` emits `posted` with the command's text as the
// object; delivery is synchronous, so receivers on the sending thread have run when `send` returns.
// Receivers act only on an object that `command()` reads; anything else is ignored.
class TesselCommandBus : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *note = "tessel.command";

    static TesselCommandBus &shared();
    static void send(TesselCommand command);
    // Posts any object, as a foreign sender might.
    void post(const QVariant &object);
    // The command an object names: only a text of a command counts.
    [[nodiscard]] static std::optional<TesselCommand> command(const QVariant &object);

signals:
    void posted(const QVariant &object);

private:
    TesselCommandBus() = default;
};

} // namespace tessel::calendar
