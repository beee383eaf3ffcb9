/*
 * Stacks a day's banners by hand, without a layout object. The constructor makes the buttons as
 * children in list order, and resizeEvent places them. heightForWidth adds up the same button
 * heights and gaps that resizeEvent uses, so the two must change together.
 */
#include "calendar/home/BannerStrip.h"

#include "calendar/home/BannerButton.h"
#include "calendar/look/Format.h"

namespace tessel::calendar {

BannerStrip::BannerStrip(const QList<Occurrence> &items, const QDateTime &day, Tap onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BannerStrip"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Occurrence &o : items) {
        auto *banner = new BannerButton(o, note(o, day), this);
        // The lambda keeps its own copies, since the list and callback passed in may be gone by
        // the click.
        connect(banner, &QAbstractButton::clicked, this, [onTap, o] {
            if (onTap) onTap(o);
        });
        m_banners.append(banner);
    }
}

std::optional<QString> BannerStrip::note(const Occurrence &o, const QDateTime &day)
{
    if (o.isAllDay) return std::nullopt;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Dates are compared in the system zone, so an event ending exactly at midnight has the next
    // day's date and reads "All day".
    if (o.end.toTimeZone(zone).date() != day.toTimeZone(zone).date()) return QStringLiteral("All day");
    return QStringLiteral("Until ") + Format::clock(o.end);
}

int BannerStrip::heightForWidth(int) const
{
    int height = 0;
    for (const BannerButton *banner : m_banners)
        height += banner->sizeHint().height();
    // Three banners of 40 give 120 + 12 + 4 = 136; an empty strip keeps just the bottom padding.
    return height + std::max<int>(0, int(m_banners.size()) - 1) * spacing + padBottom;
}

QSize BannerStrip::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void BannerStrip::resizeEvent(QResizeEvent *)
{
    int y = 0;
    for (BannerButton *banner : m_banners) {
        const int h = banner->sizeHint().height();
        banner->setGeometry(padX, y, std::max(0, width() - 2 * padX), h);
        y += h + spacing;
    }
}

} // namespace tessel::calendar
