#include "menubar/alerts/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessel::menubar::SoftShadow {

namespace {
// The blur radius that one pixel of the working image may stand for.
constexpr qreal shadowDetail = 10;

// One box blur pass of the alpha channel along each row.
void shadowRowsPass(std::vector<float> &a, int w, int h, int r)
{
    if (r < 1) return;
    std::vector<float> out(static_cast<size_t>(w));
    const float across = float(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        float *line = a.data() + size_t(y) * w;
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < w) ? line[i] : 0.f;
        for (int i = 0; i < w; ++i) {
            out[size_t(i)] = sum / across;
            const int add = i + r + 1;
            const int drop = i - r;
            sum += (add < w ? line[add] : 0.f) - (drop >= 0 ? line[drop] : 0.f);
        }
        std::copy(out.begin(), out.end(), line);
    }
}

// The same pass along each column, walked a row at a time with one running sum per column, so it
// reads the image in the order it lies in memory.
void shadowColumnsPass(std::vector<float> &a, int w, int h, int r)
{
    if (r < 1) return;
    std::vector<float> out(a.size());
    std::vector<float> sum(static_cast<size_t>(w), 0.f);
    const float across = float(2 * r + 1);
    const auto row = [&](int y) { return a.data() + size_t(y) * w; };
    for (int i = 0; i <= std::min(r, h - 1); ++i) {
        const float *line = row(i);
        for (int x = 0; x < w; ++x)
            sum[size_t(x)] += line[x];
    }
    for (int y = 0; y < h; ++y) {
        float *target = out.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            target[x] = sum[size_t(x)] / across;
        const int add = y + r + 1;
        const int drop = y - r;
        const float *added = add < h ? row(add) : nullptr;
        const float *dropped = drop >= 0 ? row(drop) : nullptr;
        for (int x = 0; x < w; ++x)
            sum[size_t(x)] += (added ? added[x] : 0.f) - (dropped ? dropped[x] : 0.f);
    }
    a.swap(out);
}
} // namespace

QImage make(const QPainterPath &shape, const QColor &color, qreal radius)
{
    const QRectF bounds = shape.boundingRect();
    const int margin = int(std::ceil(radius));
    const int w = int(std::ceil(bounds.width())) + 2 * margin;
    const int h = int(std::ceil(bounds.height())) + 2 * margin;
    if (w <= 0 || h <= 0) return {};
    // A wide blur has no detail to keep: it is made at a fraction of the size and scaled up smoothly,
    // which a person cannot tell from the full-size one and costs a sixteenth at a quarter.
    const int scale = std::clamp(int(radius / shadowDetail), 1, 4);
    const int sw = (w + scale - 1) / scale;
    const int sh = (h + scale - 1) / scale;
    QImage mask(sw, sh, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(1.0 / scale, 1.0 / scale);
        p.translate(margin - bounds.left(), margin - bounds.top());
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < sw; ++x)
            alpha[size_t(y) * sw + x] = line[x] / 255.f;
    }
    const int box = std::max(1, int(std::lround(radius / 2 * 0.9 / scale)));
    for (int pass = 0; pass < 3; ++pass) {
        shadowRowsPass(alpha, sw, sh, box);
        shadowColumnsPass(alpha, sw, sh, box);
    }
    QImage out(sw, sh, QImage::Format_ARGB32_Premultiplied);
    const float ca = color.alphaF();
    for (int y = 0; y < sh; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < sw; ++x) {
            const float a = std::clamp(alpha[size_t(y) * sw + x] * ca, 0.f, 1.f);
            line[x] =
                qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    if (scale == 1) return out;
    return out.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace tessel::menubar::SoftShadow
