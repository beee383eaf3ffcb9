#pragma once

#include <QDateTime>
#include <QUrl>
#include <QWidget>

class QScrollArea;
class QAbstractButton;

namespace tessel::calendar {

// One day's forecast as a sheet over the calendar window, titled "Weather" with "Done": the day and
// its temperature; for today the current sky and the next hour's rain line; sunrise and sunset; for
// today the next hours; the forecast's days; and when the forecast was made, with the weather
// service's attribution linking to its data sources. Without a forecast it says why. It keeps no state:
// it builds again from the shared store whenever the forecast, state, source or attribution changes.
// Each showing counts "weather.sheet" and asks the store for the attribution.
//
// It ends through "Done" and `dismissRequested`, which its presenter (the window's sheet host, with
// easy dismissal, or a window-modal dialog) turns into closing it. Plain widget, free of the
// window's shell; main thread.
class WeatherSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Weather";
    static constexpr const char *doneTitle = "Done";
    static constexpr int maxColumnWidth = 560;

    explicit WeatherSheet(const QDateTime &day, QWidget *parent = nullptr);

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] QAbstractButton *doneButton() const { return m_done; }
    [[nodiscard]] QScrollArea *scroller() const { return m_scroll; }
    // Where the footer's link goes, and its text as read out.
    [[nodiscard]] QUrl linkTarget() const { return m_link; }
    [[nodiscard]] QSize sizeHint() const override { return {600, 800}; }

    // The large temperature, today's or the day's high, or "–" beyond the forecast.
    [[nodiscard]] static QString bigNumber(const QDateTime &day, const QDateTime &now);
    // The footer's first line: "Updated 3 PM", and ", from this computer's stored forecast" for a cached one.
    [[nodiscard]] static QString updatedLine();
    // The empty state's words for the store's state.
    [[nodiscard]] static QString emptyMessage();

signals:
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    [[nodiscard]] QWidget *buildForecast(QWidget *parent);
    [[nodiscard]] QWidget *buildHeader(QWidget *parent, bool today);
    [[nodiscard]] QWidget *buildFooter(QWidget *parent);
    [[nodiscard]] QWidget *buildEmpty(QWidget *parent);

    QDateTime m_day;
    QScrollArea *m_scroll = nullptr;
    QAbstractButton *m_done = nullptr;
    QUrl m_link;
};

} // namespace tessel::calendar
