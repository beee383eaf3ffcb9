#pragma once

#include "calendar/model/Occurrence.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel::calendar {

class BannerButton;

// A day's banners in the agenda, under its header: one `BannerButton` per all-day or multi-day event,
// in the day's order. A click on one calls `onTap` with its occurrence. Made by the agenda list;
// main thread.
class BannerStrip : public QWidget
{
    Q_OBJECT
public:
    using Tap = std::function<void(const Occurrence &)>;
    static constexpr int padX = 20;
    static constexpr int padBottom = 4;
    static constexpr int spacing = 6;

    BannerStrip(const QList<Occurrence> &items, const QDateTime &day, Tap onTap, QWidget *parent = nullptr);

    // How long a banner lasts on `day`: nothing for an all-day event, "All day" for a timed event that
    // goes on past the day, else "Until " and its end time.
    [[nodiscard]] static std::optional<QString> note(const Occurrence &occurrence, const QDateTime &day);
    [[nodiscard]] QList<BannerButton *> banners() const { return m_banners; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<BannerButton *> m_banners;
};

} // namespace tessel::calendar
