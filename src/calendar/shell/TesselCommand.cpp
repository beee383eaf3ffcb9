/*
 * Turns window commands into texts and back through one name table, and carries them over a single
 * shared bus. `send` posts a command's text, and `command` reads a posted object back into the
 * command it names.
 */
#include "calendar/shell/TesselCommand.h"

#include <array>

namespace tessel::calendar {

namespace {
// Stands in the enumerators' order, because both directions cast between index and value:
// "settings" at index 2 is `TesselCommand::settings`.
constexpr std::array<const char *, 9> tesselCommandNames{"today",  "search",    "settings", "newEvent", "ask",
                                                         "agenda", "duzeradez", "year",     "prefs"};
} // namespace

std::optional<TesselCommand> tesselCommandFromText(const QString &raw)
{
    for (std::size_t i = 0; i < tesselCommandNames.size(); ++i) {
        if (raw == QLatin1String(tesselCommandNames[i])) return TesselCommand(i);
    }
    return std::nullopt;
}

QString text(TesselCommand command)
{
    return QString::fromLatin1(tesselCommandNames[std::size_t(command)]);
}

TesselCommandBus &TesselCommandBus::shared()
{
    static TesselCommandBus bus;
    return bus;
}

void TesselCommandBus::send(TesselCommand command)
{
    shared().post(QVariant(text(command)));
}

void TesselCommandBus::post(const QVariant &object)
{
    emit posted(object);
}

std::optional<TesselCommand> TesselCommandBus::command(const QVariant &object)
{
    // Checks the stored type first, since `toString` would also convert a number or a byte array
    // to text.
    if (object.typeId() != QMetaType::QString) return std::nullopt;
    return tesselCommandFromText(object.toString());
}

} // namespace tessel::calendar
