#pragma once

#include "calendar/look/TesselTheme.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class QTextStream;

namespace tessel::menubar::Selftests {

// What the contrast check measures: each theme's text pairs and its ink on the busyness shades of
// levels 1 to 4.
struct ContrastTheme
{
    QString name;
    QList<calendar::TesselTheme::TextPair> textPairs;
    calendar::TesselTheme::Pair ink;
    std::array<calendar::TesselTheme::Pair, 4> heat; // levels 1 to 4

    [[nodiscard]] static ContrastTheme of(const calendar::TesselTheme &theme);
};

// One pair of colours written into the check, with the least ratio it must reach.
struct ContrastPair
{
    QString name;
    quint32 foreground = 0;
    quint32 background = 0;
    double minimum = 4.5;
};

// The check's inputs. The switch fills them with the real themes, the fixed pairs and the WCAG ratio;
// tests feed their own.
struct ContrastInput
{
    QList<ContrastTheme> themes;
    QList<ContrastPair> fixed;
    std::function<double(quint32 foreground, quint32 background)> ratio;

    [[nodiscard]] static ContrastInput real();
    // The 29 fixed pairs: the ivory-and-gold theme's roles as fixed values, then the alert card's.
    [[nodiscard]] static QList<ContrastPair> fixedPairs();
};

// "--selftest-contrast": every theme's text pairs (light and dark), its ink on each busyness shade and
// the fixed pairs against AA for normal text (4.5:1), and a decoy (white on gold) that must fail.
// Prints each failure as it is found, then an empty line (failures) or the PASS line; returns 1 or 0.
int contrast();
int contrast(const ContrastInput &input, QTextStream &out);

} // namespace tessel::menubar::Selftests
