/*
 * Turns picture bytes into a JPEG within an edge and a byte limit. preparedScreenshot() settles
 * the limits, returns a fitting JPEG untouched, and otherwise loops over decoding, encoding and
 * measuring with a falling target and quality. Each round decodes the original bytes again, so
 * JPEG losses do not add up, and the smallest result so far is kept as the fallback.
 */
#include "kits/feedback/FeedbackScreenshotPrep.h"

#include "kits/feedback/FeedbackConfiguration.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::FeedbackScreenshotPrep {

namespace {
// A reader over the bytes, its allocation bounded; the buffer must outlive it.
void screenshotPrepOpen(QBuffer &buffer, QImageReader &reader, const QByteArray &bytes)
{
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    reader.setAllocationLimit(allocationLimitMb);
}

// The whole picture with its longer side at most `target` (never enlarged) and its orientation applied;
// a null image when it cannot be read.
QImage screenshotPrepThumbnail(const QByteArray &bytes, int target)
{
    // Declared before the reader, so it is destroyed after it.
    QBuffer buffer;
    QImageReader reader;
    screenshotPrepOpen(buffer, reader, bytes);
    reader.setAutoTransform(true);
    // This is the size before the orientation is applied; a quarter turn swaps the sides but
    // leaves the longer one the same. An unknown size reads as -1 × -1 and skips the scaling here.
    const QSize size = reader.size();
    const int longer = std::max(size.width(), size.height());
    if (longer > target) {
        const double scale = double(target) / double(longer);
        // 4000 × 3000 at target 2000 becomes 2000 × 1500. The floor of 1 keeps a very thin picture
        // from rounding to an empty side: 10000 × 2 at 1280 gives 1280 × 1.
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return image;
    // A reader that could not tell the size up front: scale after the decode.
    if (std::max(image.width(), image.height()) > target)
        image = image.scaled(target, target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) {
        // JPEG has no alpha: clear parts go on white, as a viewer shows them.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    return image;
}

std::optional<QByteArray> screenshotPrepEncode(const QImage &image, double quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Rounded, because taking 0.1 off repeatedly leaves values slightly beside 0.7 or 0.6.
    writer.setQuality(int(std::lround(quality * 100)));
    if (!writer.write(image)) return std::nullopt;
    return out;
}
} // namespace

int nextTarget(int target)
{
    // Three quarters of the target with a floor of 320: 1600 gives 1200, and 400 gives 320.
    return std::max(3 * target, 1280) / 4;
}

std::optional<QByteArray> preparedScreenshot(const QByteArray &bytes, std::optional<int> maxLongEdge,
                                             std::optional<int> maxBytes)
{
    std::optional<FeedbackConfiguration> configuration;
    if (!maxLongEdge || !maxBytes) configuration = FeedbackConfiguration::current();
    // The fallback 0 is never reached: a missing limit has loaded the configuration above.
    const int edge = std::max(minimumLongEdge,
                              maxLongEdge.value_or(configuration ? configuration->screenshotMaxLongEdge : 0));
    const qint64 budget =
        std::max(minimumBytes, maxBytes.value_or(configuration ? configuration->screenshotMaxBytes : 0));

    QBuffer buffer;
    QImageReader reader;
    screenshotPrepOpen(buffer, reader, bytes);
    if (!reader.canRead()) return std::nullopt;
    const QSize size = reader.size();
    const int longer = size.isValid() ? std::max(size.width(), size.height()) : 0;
    if (reader.format() == "jpeg" && longer >= 1 && longer <= edge && bytes.size() <= budget) return bytes;

    // A smaller picture starts at its own edge. With 800 against a limit of 2000, the targets
    // 2000, 1500, 1125 and 843 would all leave it at 800.
    int target = (longer > 0 && longer < edge) ? longer : edge;
    double quality = firstQuality;
    std::optional<QByteArray> best;
    for (int attempt = 0; attempt < maximumAttempts; ++attempt) {
        const QImage thumbnail = screenshotPrepThumbnail(bytes, target);
        // A failure in a later round still returns the best earlier attempt; in the first round it
        // returns none.
        if (thumbnail.isNull()) return best;
        const std::optional<QByteArray> encoded = screenshotPrepEncode(thumbnail, quality);
        if (!encoded) return best;
        if (!best || encoded->size() < best->size()) best = encoded;
        if (encoded->size() <= budget) return encoded;
        target = nextTarget(target);
        // The five attempts use about 0.8, 0.7, 0.6, 0.5 and 0.5.
        quality = std::max(lowestQuality, quality - 0.1);
    }
    return best;
}

} // namespace tessel::FeedbackScreenshotPrep
