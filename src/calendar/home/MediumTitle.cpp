/*
 * Paints a month and a year as two runs on one baseline, in two colours. The setters store the
 * runs and the inset flag and ask for a repaint; paintEvent then fits the joined text to the
 * current width, so a resize needs no stored layout.
 */
#include "calendar/home/MediumTitle.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

MediumTitle::MediumTitle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MediumTitle"));
}

QFont MediumTitle::titleFont() const
{
    return Theme::display(pointSize, Theme::TextStyle::largeTitle);
}

void MediumTitle::setTitle(const QDate &focus, const QString &wideView)
{
    const bool year = wideView == QLatin1String("year");
    m_month = year ? QString() : Format::month(focus);
    // The separating space belongs to the year's run, so the joined text reads "March 2026" and
    // the year scope has no gap before it.
    m_year = year ? Format::year(focus) : QStringLiteral(" ") + Format::year(focus);
    setAccessibleName(text().trimmed());
    update();
}

void MediumTitle::setInInset(bool inInset)
{
    m_inInset = inInset;
    setAttribute(Qt::WA_TransparentForMouseEvents, inInset);
    update();
}

int MediumTitle::rowHeight() const
{
    return rowTop + int(std::ceil(QFontMetricsF(titleFont()).height())) + bottomPadding;
}

void MediumTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = titleFont();
    const qreal room = width() - 2 * sidePadding;
    const qreal full = QFontMetricsF(font).horizontalAdvance(text());
    // One line: the font shrinks down to 70 % before the text is cut.
    if (full > room && full > 0) {
        // Text 400 wide in a room of 300 scales by 0.75, taking a 34-pixel font to 25; in a room
        // of 200 the scale stops at 0.7, giving 23, and elision does the rest.
        const qreal scale = std::max(minimumScale, room / full);
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    }
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal baseline = height() - bottomPadding - metrics.descent();
    const QString month = metrics.elidedText(m_month, Qt::ElideRight, room);
    painter.setPen(Theme::ink().resolve(palette()));
    painter.drawText(QPointF(sidePadding, baseline), month);
    const qreal after = sidePadding + metrics.horizontalAdvance(month);
    painter.setPen(Theme::accent().resolve(palette()));
    // The year gets only what the month left over, never a negative width.
    painter.drawText(QPointF(after, baseline),
                     metrics.elidedText(m_year, Qt::ElideRight, std::max(0.0, room - (after - sidePadding))));
}

} // namespace tessel::calendar
