#pragma once

#include "calendar/model/AgendaDay.h"
#include "platform/DynamicColor.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

class DayWeatherChip;

// The title line that opens a day of the agenda: the weekday, the date and a word for yesterday,
// today or tomorrow, with the day's weather chip at the trailing end. The longest of four candidate
// lines that fits the width is shown: the long date, the short date, the short date with a smaller
// weekday, the smaller weekday alone; the relative word stays in each. The word is taken from the
// clock when the header is made; its colour follows the day's `isToday`. Made by the agenda list;
// main thread.
class DayHeader : public QWidget
{
    Q_OBJECT
public:
    using WeatherAction = std::function<void(const QDateTime &)>;
    static constexpr int padX = 20;
    static constexpr int padTop = 22;
    static constexpr int padBottom = 6;
    static constexpr int spacing = 8;
    static constexpr int spacerMin = 8;

    // One candidate line: the weekday's size and the date text, if any.
    struct Candidate
    {
        qreal weekdaySize = 24;
        std::optional<QString> date;
    };

    DayHeader(const AgendaDay &day, WeatherAction onWeather, QWidget *parent = nullptr);

    [[nodiscard]] const AgendaDay &day() const { return m_day; }
    // The four candidates in their order, and which one (0 to 3) shows at the current width.
    [[nodiscard]] QList<Candidate> candidates() const;
    [[nodiscard]] int shown() const { return m_shown; }
    // The candidate that fits a title group of `width` points.
    [[nodiscard]] int candidateFor(qreal width) const;
    // The relative word as shown (upper case), or empty.
    [[nodiscard]] QString relativeWord() const;
    // The word's colour: today's ink on the day listed as today, else the accent.
    [[nodiscard]] DynamicColor wordRole() const;
    [[nodiscard]] DayWeatherChip *chip() const { return m_chip; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] qreal idealWidth(const Candidate &candidate) const;
    [[nodiscard]] qreal titleRoom(int width) const;
    [[nodiscard]] int baseline() const;

    AgendaDay m_day;
    std::optional<QString> m_relative;
    DayWeatherChip *m_chip;
    int m_shown = 0;
};

} // namespace tessel::calendar
