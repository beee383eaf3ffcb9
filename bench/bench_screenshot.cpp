// Prints what fitting a screenshot to the feedback service's limits costs:
//   Feedback::preparedScreenshot of a 5120 × 2880 PNG screen (a desktop with soft gradients and text-like
//   detail) under the default limits (1600 px, 1,500,000 bytes), and the worst case, a noisy picture
//   that misses a 16,000-byte budget five times and answers the smallest encode; the median of 5 runs
//   each, against a floor measured in the same run: one plain decode of the same PNG, which every
//   preparation must do at least once.

#include "kits/feedback/Feedback.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;

namespace {
constexpr int benchRuns = 5;

QByteArray benchPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// A screen-like picture: gradients, panels and lines of small marks.
QImage benchScreen(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(40, 60, 110));
    sky.setColorAt(1, QColor(200, 120, 90));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(11);
    for (int i = 0; i < 12; ++i) {
        const QRect panel(random.bounded(width - 900), random.bounded(height - 700), 900, 700);
        painter.fillRect(panel, QColor(245, 245, 242));
        for (int y = panel.top() + 20; y < panel.bottom() - 20; y += 18)
            for (int x = panel.left() + 20; x < panel.right() - 60; x += 9 + random.bounded(6))
                painter.fillRect(x, y, 6, 10, QColor(30, 30, 34));
    }
    return image;
}

// Noise in 12-pixel blocks: it stays noise when shrunk to the last attempt's 506 px, so every one of the
// five encodes misses the smallest budget.
QImage benchNoise(int width, int height)
{
    constexpr int block = 12;
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    const int columns = (width + block - 1) / block;
    QList<quint32> row(columns);
    for (int y = 0; y < height; ++y) {
        if (y % block == 0)
            for (quint32 &cell : row)
                cell = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = row[x / block];
    }
    return image;
}

template <typename Work> double benchMedianMs(Work work)
{
    std::vector<double> times;
    for (int run = 0; run < benchRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double benchDecodeMs(const QByteArray &png)
{
    return benchMedianMs([&png] {
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(512);
        if (reader.read().isNull()) std::printf("decode failed\n");
    });
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("build: %s\n", TESSEL_BUILD_TYPE);

    const QByteArray screen = benchPng(benchScreen(5120, 2880));
    std::size_t screenOut = 0;
    const double screenMs = benchMedianMs([&] { screenOut = Feedback::preparedScreenshot(screen)->size(); });
    const double screenFloor = benchDecodeMs(screen);
    std::printf(
        "5120x2880 PNG (%lld bytes), default limits: %.1f ms -> %zu bytes; floor (one decode) %.1f ms;"
        " ratio %.2f\n",
        qlonglong(screen.size()), screenMs, screenOut, screenFloor, screenMs / screenFloor);

    const QByteArray noise = benchPng(benchNoise(5120, 2880));
    std::size_t noiseOut = 0;
    const double noiseMs =
        benchMedianMs([&] { noiseOut = Feedback::preparedScreenshot(noise, std::nullopt, 16000)->size(); });
    const double noiseFloor = benchDecodeMs(noise);
    std::printf("5120x2880 block-noise PNG (%lld bytes), five encodes over a 16,000-byte budget: %.1f ms -> "
                "%zu bytes;"
                " floor (one decode) %.1f ms; ratio %.2f\n",
                qlonglong(noise.size()), noiseMs, noiseOut, noiseFloor, noiseMs / noiseFloor);
    return 0;
}
