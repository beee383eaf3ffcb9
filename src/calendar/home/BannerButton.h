#pragma once

#include "calendar/model/Occurrence.h"

#include <QAbstractButton>

#include <optional>

namespace tessel::calendar {

// One banner of a day in the agenda: an all-day or multi-day event as a tinted bar of its colour,
// with its title on one line (struck through when declined or canceled) and, at the trailing end, how
// long it lasts that day. The whole bar, gaps included, takes the click. Made by `BannerStrip`;
// main thread.
class BannerButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int padLeading = 6;
    static constexpr int padTrailing = 12;
    static constexpr int padY = 8;
    static constexpr int minHeight = 40;
    static constexpr int spacing = 8;
    static constexpr int spacerMin = 4;
    static constexpr int barWidth = 4;
    static constexpr int radius = 10;
    static constexpr qreal tint = 0.14;

    BannerButton(const Occurrence &occurrence, std::optional<QString> note, QWidget *parent = nullptr);

    [[nodiscard]] const Occurrence &occurrence() const { return m_occurrence; }
    [[nodiscard]] std::optional<QString> note() const { return m_note; }
    // The title as it fits the current width.
    [[nodiscard]] QString shownTitle() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal titleRoom() const;

    Occurrence m_occurrence;
    std::optional<QString> m_note;
};

} // namespace tessel::calendar
