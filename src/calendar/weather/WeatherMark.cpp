/*
 * Shows a picture fetched over the network, or a name in text while there is none. Images and
 * request flags are kept in pairs, with 0 for light and 1 for dark, and the current palette picks
 * the slot for loading, measuring and painting alike. A palette change therefore can bring a
 * second download, and the widget's size may change with it.
 */
#include "calendar/weather/WeatherMark.h"

#include "calendar/look/Theme.h"
#include "calendar/weather/WeatherLabel.h"
#include "platform/WebCall.h"

#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
// Measuring and painting share this font, so the size hint fits the text drawn.
QFont markNameFont()
{
    return WeatherLabel::styleFont(WeatherLabel::Style::caption, QFont::DemiBold);
}
} // namespace

WeatherMark::WeatherMark(const QUrl &light, const QUrl &dark, const QString &name, QWidget *parent)
    : QWidget(parent), m_light(light), m_dark(dark), m_name(name)
{
    setAccessibleName(name);
    load();
}

bool WeatherMark::dark() const
{
    return DynamicColor::isDark(palette());
}

bool WeatherMark::showsImage() const
{
    return !m_images[dark() ? 1 : 0].isNull();
}

void WeatherMark::load()
{
    const int scheme = dark() ? 1 : 0;
    if (m_asked[scheme]) return;
    // Set before the address check and the reply, so a scheme is tried once in the widget's life:
    // switching back sends no second request, and a failure is not retried.
    m_asked[scheme] = true;
    const QUrl url = scheme ? m_dark : m_light;
    if (!url.isValid()) return;
    if (!m_manager) m_manager = WebCall::makeManager(this);
    WebCall::Budget budget;
    budget.wholeMs = loadTimeoutMs;
    WebCall::send(*m_manager, QNetworkRequest(url), "GET", QByteArray(), budget, this,
                  [this, scheme](const WebAnswer &answer) {
                      if (answer.status != 200) return;
                      // The mark is drawn at scale 1.
                      m_images[scheme] = QImage::fromData(answer.body);
                      updateGeometry();
                      update();
                  });
}

QSize WeatherMark::sizeHint() const
{
    const QImage &image = m_images[dark() ? 1 : 0];
    // The width is rounded up from the image's proportions: a 300 by 60 image gives 300 * 14 / 60
    // = 70 pixels. The height check guards the division.
    if (!image.isNull() && image.height() > 0)
        return {int(std::ceil(double(image.width()) * markHeight / image.height())), markHeight};
    const QFontMetrics metrics(markNameFont());
    return {metrics.horizontalAdvance(m_name) + 1, metrics.height()};
}

void WeatherMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage &image = m_images[dark() ? 1 : 0];
    if (!image.isNull()) {
        // In a box of 70 by 20 that image becomes 70 by 14 and is drawn 3 pixels down, against the
        // left edge.
        const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, (height() - fitted.height()) / 2), fitted), image);
        return;
    }
    painter.setFont(markNameFont());
    painter.setPen(Theme::ink2().resolve(palette()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_name);
}

void WeatherMark::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    load();
    updateGeometry();
}

} // namespace tessel::calendar
