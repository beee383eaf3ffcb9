#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessel::menubar {

// One snooze chip of an alert card: its label and the time it snoozes until (ms since 1970).
struct AlertSnooze
{
    QString label;
    double until = 0;
};

// The content of one alert card, filled by the alert controller on every tick and drawn by
// `AlertCardView`. A plain value; equality leaves out the calendar colour, the S-key minutes and
// the chips' times (two cards that read the same are equal).
struct AlertCardModel
{
    QString kicker = QStringLiteral("Meeting alert");
    QString countdown;
    QString title;
    QString span;
    QString who;
    QString place;
    QString calendarName;
    QString calendarColor;
    std::optional<QString> joinLabel;
    QList<AlertSnooze> snoozes;
    int snoozeMinutes = 5;
    int more = 0;
    bool keysLive = true;
    bool primary = true;

    bool operator==(const AlertCardModel &o) const
    {
        if (kicker != o.kicker || countdown != o.countdown || title != o.title || span != o.span ||
            who != o.who || place != o.place || calendarName != o.calendarName || joinLabel != o.joinLabel ||
            more != o.more || keysLive != o.keysLive || primary != o.primary ||
            snoozes.size() != o.snoozes.size())
            return false;
        for (qsizetype i = 0; i < snoozes.size(); ++i) {
            if (snoozes.at(i).label != o.snoozes.at(i).label) return false;
        }
        return true;
    }
};

} // namespace tessel::menubar
