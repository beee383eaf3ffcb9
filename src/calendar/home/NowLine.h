#pragma once

#include <QDateTime>
#include <QWidget>

namespace tessel::calendar {

// The agenda's mark of the present minute: the time in the 64-point time column, a dot and a rule
// across the row, all in the theme's now colour. The dot's centre sits 78 points in from the content's
// start, on the event rows' colour bars. It redraws at every whole minute. Made by the agenda list;
// main thread.
class NowLine : public QWidget
{
    Q_OBJECT
public:
    static constexpr int padX = 20;
    static constexpr int padY = 6;
    static constexpr int timeWidth = 64;
    static constexpr qreal spacing = 9.5;
    static constexpr int dot = 9;
    static constexpr int rule = 2;

    explicit NowLine(QWidget *parent = nullptr);

    // The clock text shown now, and the dot's centre in this widget.
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QPointF dotCentre() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {padX * 2 + timeWidth, sizeHint().height()};
    }

    // Takes the time again (the shared minute beat calls it).
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace tessel::calendar
