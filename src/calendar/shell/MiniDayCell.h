#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QList>

namespace tessel::calendar {

// One day of the sidebar's mini month: its number (white on today's capsule, ringed with the accent
// when it is the focused day, muted outside the shown month) over up to four calendar-coloured dots.
// A click asks the host to focus that day. Owned by its month page; main thread.
class MiniDayCell : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minHeight = 33;
    static constexpr int maxDots = 4;

    struct Look
    {
        bool inMonth = true;
        bool today = false;
        bool selected = false;
        QList<quint32> dots;
        bool operator==(const Look &) const = default;
    };

    MiniDayCell(const QDateTime &day, QWidget *parent = nullptr);

    [[nodiscard]] QDateTime day() const { return m_day; }
    [[nodiscard]] const Look &look() const { return m_look; }
    void setLook(const Look &look);
    // The number as the locale writes it.
    [[nodiscard]] QString number() const;

    [[nodiscard]] QSize sizeHint() const override { return {33, minHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, minHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
    Look m_look;
};

} // namespace tessel::calendar
