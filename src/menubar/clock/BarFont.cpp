#include "menubar/clock/BarFont.h"

#include "platform/WorkerPool.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>
#include <QtMath>

namespace tessel::menubar {

namespace {
// The size text is first laid out at to be measured (as the square face does).
constexpr double barFontProbeSize = 100;

std::optional<qreal> &barFontRatioOverride()
{
    static std::optional<qreal> ratio;
    return ratio;
}

// Points of the menu bar are pixels; Qt resolves point sizes through the default dots per inch, which
// every canvas made here shares (a new image takes it as its own resolution).
double barFontDefaultDpi()
{
    const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    return probe.logicalDpiY() > 0 ? probe.logicalDpiY() : 96.0;
}
} // namespace

void BarFont::prepareInBackground()
{
    WorkerPool::outside().start([] {
        // Fonts are safe to lay out on any thread here; the font configuration and the font list
        // they need first are shared by the whole process.
        QPainterPath path;
        path.addText(0, 0, system(barFontProbeSize, QFont::Bold), QStringLiteral("0123456789:"));
    });
}

double BarFont::pointSize()
{
    const QFont font = QGuiApplication::font();
    if (font.pointSizeF() > 0) return font.pointSizeF();
    if (font.pixelSize() > 0) return font.pixelSize();
    return 13.0;
}

QFont BarFont::system(double size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(size * 72.0 / barFontDefaultDpi());
    font.setWeight(weight);
    font.setStretch(QFont::Unstretched);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont BarFont::monospacedDigits(double size, QFont::Weight weight)
{
    return system(size, weight);
}

QFont BarFont::condensedBold(double size)
{
    QFont font = system(size, QFont::Bold);
    const QStringList styles = QFontDatabase::styles(font.family());
    for (const QString &style : styles) {
        if (style.contains(QLatin1String("Condensed"), Qt::CaseInsensitive)) {
            font.setStretch(QFont::Condensed);
            break;
        }
    }
    return font;
}

double BarFont::capHeight(const QFont &font)
{
    return QFontMetricsF(font).capHeight();
}

double BarFont::sizeOf(const QFont &font)
{
    return font.pointSizeF() * barFontDefaultDpi() / 72.0;
}

QImage BarFont::canvas(const QSizeF &size)
{
    const qreal r = ratio();
    QImage image(qMax(1, qCeil(size.width() * r - 1e-6)), qMax(1, qCeil(size.height() * r - 1e-6)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(r);
    image.fill(Qt::transparent);
    return image;
}

qreal BarFont::ratio()
{
    if (barFontRatioOverride()) return *barFontRatioOverride();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        return QGuiApplication::primaryScreen()->devicePixelRatio();
    return 1.0;
}

BarFont::RatioScope::RatioScope(qreal ratio) : m_previous(barFontRatioOverride())
{
    barFontRatioOverride() = ratio;
}

BarFont::RatioScope::~RatioScope()
{
    barFontRatioOverride() = m_previous;
}

} // namespace tessel::menubar
