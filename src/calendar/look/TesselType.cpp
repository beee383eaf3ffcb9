/*
 * Maps a type id to a font design and gives a base font that design's family. apply calls
 * serifFamily, which registers the font files once per process and keeps the family name, while
 * its rounded branch asks for the installed families on each call.
 */
#include "calendar/look/TesselType.h"

#include <QFontDatabase>

namespace tessel::calendar::TesselType {

Design design(const QString &typeId)
{
    if (typeId == QLatin1String("rounded")) return Design::rounded;
    if (typeId == QLatin1String("serif")) return Design::serif;
    return Design::standard;
}

QString serifFamily()
{
    static const QString family = [] {
        QString name;
        for (const char *file : {":/fonts/EBGaramond12-Regular.otf", ":/fonts/EBGaramond12-Bold.otf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            // The name comes from the first file that yields a family, yet the loop goes on so
            // that both files are registered. If neither loads, the empty name is kept and apply
            // returns the base font.
            if (name.isEmpty() && !families.isEmpty()) name = families.first();
        }
        return name;
    }();
    return family;
}

QFont apply(Design design, const QFont &base)
{
    QFont font = base;
    if (design == Design::serif) {
        const QString family = serifFamily();
        if (!family.isEmpty()) font.setFamilies({family});
    } else if (design == Design::rounded) {
        const QStringList installed = QFontDatabase::families();
        // Order is preference: the first installed name wins.
        for (const char *candidate :
             {"Nunito", "Varela Round", "M PLUS Rounded 1c", "Quicksand", "Comfortaa"}) {
            if (installed.contains(QString::fromLatin1(candidate))) {
                font.setFamilies({QString::fromLatin1(candidate)});
                break;
            }
        }
    }
    return font;
}

} // namespace tessel::calendar::TesselType
