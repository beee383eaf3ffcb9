#include "menubar/alerts/SoftShadow.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace tessel::menubar::SoftShadow {

namespace {
// One box blur pass of the alpha channel along rows (horizontal) or columns.
void shadowBoxPass(std::vector<float> &a, int w, int h, int r, bool horizontal)
{
    if (r < 1) return;
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    std::vector<float> out(len);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & { return horizontal ? a[size_t(l) * w + i] : a[size_t(i) * w + l]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < len) ? at(i) : 0.f;
        for (int i = 0; i < len; ++i) {
            out[i] = sum / float(2 * r + 1);
            const int add = i + r + 1;
            const int drop = i - r;
            sum += (add < len ? at(add) : 0.f) - (drop >= 0 ? at(drop) : 0.f);
        }
        for (int i = 0; i < len; ++i)
            at(i) = out[i];
    }
}
} // namespace

QImage make(const QPainterPath &shape, const QColor &color, qreal radius)
{
    const QRectF bounds = shape.boundingRect();
    const int margin = int(std::ceil(radius));
    const int w = int(std::ceil(bounds.width())) + 2 * margin;
    const int h = int(std::ceil(bounds.height())) + 2 * margin;
    if (w <= 0 || h <= 0) return {};
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin - bounds.left(), margin - bounds.top());
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = line[x] / 255.f;
    }
    const int box = std::max(1, int(std::lround(radius / 2 * 0.9)));
    for (int pass = 0; pass < 3; ++pass) {
        shadowBoxPass(alpha, w, h, box, true);
        shadowBoxPass(alpha, w, h, box, false);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float ca = color.alphaF();
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float a = std::clamp(alpha[size_t(y) * w + x] * ca, 0.f, 1.f);
            line[x] =
                qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    return out;
}

} // namespace tessel::menubar::SoftShadow
