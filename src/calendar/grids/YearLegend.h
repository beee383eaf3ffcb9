#pragma once

#include <QWidget>

class QProgressBar;

namespace tessel::calendar {

// The year view's shading key: "Quiet", the four shades, "Full", and a small busy indicator until
// the first count has landed. Read as one element. Owned by the year view; main thread.
class YearLegend : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *quiet = "Quiet";
    static constexpr const char *full = "Full";
    static constexpr const char *spokenName = "Shading: lighter days are quiet, deeper days are full";
    static constexpr int swatchWidth = 18;
    static constexpr int swatchHeight = 14;
    static constexpr int spacing = 6;

    explicit YearLegend(QWidget *parent = nullptr);

    void setLoaded(bool loaded);
    [[nodiscard]] bool busy() const;
    [[nodiscard]] QRect swatchRect(int level) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int contentWidth() const;
    [[nodiscard]] int left() const;

    QProgressBar *m_busy = nullptr;
};

} // namespace tessel::calendar
