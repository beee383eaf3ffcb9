#pragma once

#include <QDateTime>
#include <QWidget>

namespace tessel::calendar {

class DayWeatherChip;

// The head of one day of search results: "Earlier" above the first day that has ended, then the
// day's name in capitals ("TODAY", "TOMORROW", "YESTERDAY" or the weekday), its date with the
// abbreviated month, day and year in the locale's order, and the day's weather at the trailing edge.
// Read as one header by assistive technology. Owned by the result list; main thread.
class SearchDayHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *earlierText = "Earlier";

    // `earlierTop` is the room above "Earlier": 0 on the first section, 6 on the others.
    SearchDayHeader(const QDateTime &day, bool earlier, int earlierTop, const QDateTime &now,
                    QWidget *parent = nullptr);

    [[nodiscard]] bool earlier() const { return m_earlier; }
    [[nodiscard]] int earlierTop() const { return m_earlierTop; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString date() const { return m_date; }
    [[nodiscard]] DayWeatherChip *weather() const { return m_weather; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int lineTop() const;
    bool m_earlier;
    int m_earlierTop;
    QString m_name;
    QString m_date;
    DayWeatherChip *m_weather;
};

} // namespace tessel::calendar
