#pragma once

#include <QWidget>

class QScrollArea;

namespace tessel::calendar {

class WeatherButton;

// The sheet that explains weather before it is switched on: what the agenda will show, where the
// forecast comes from and how the location is used, then "Not Now" (stores the refusal: the agenda's
// offer goes away) or "Show Weather" (`WeatherStore::turnOn`, which asks the location service when it
// has not been asked). The text scrolls; the two buttons stay at the bottom. Either button ends the
// sheet through `dismissRequested`, which its presenter (the window's sheet host, or a window-modal
// dialog) turns into closing it. Plain widget, free of the window's shell; main thread.
class WeatherPrimer : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *title = "Weather on your days";
    static constexpr const char *notNowTitle = "Not Now";
    static constexpr const char *showTitle = "Show Weather";
    static constexpr int maxColumnWidth = 520;

    explicit WeatherPrimer(QWidget *parent = nullptr);

    // The three explanation sentences and the note, in order.
    [[nodiscard]] static QStringList points();
    [[nodiscard]] static QString note();

    [[nodiscard]] WeatherButton *notNowButton() const { return m_notNow; }
    [[nodiscard]] WeatherButton *showButton() const { return m_show; }
    [[nodiscard]] QScrollArea *scroller() const { return m_scroll; }
    [[nodiscard]] QSize sizeHint() const override { return {560, 700}; }

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QWidget *point(const QString &symbol, const QString &sentence, QWidget *parent);

    QScrollArea *m_scroll = nullptr;
    WeatherButton *m_notNow = nullptr;
    WeatherButton *m_show = nullptr;
};

} // namespace tessel::calendar
