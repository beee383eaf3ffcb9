// Prints what one frame of a SlidePager settle costs to paint, with the moving strip as one cached
// image and with "bench.pagerPlain" (the pages moved and painted themselves), the time to build the
// three pages, and the floor: one blit of the strip-sized image per frame. Medians of several runs,
// each with its ratio to the floor measured in the same run. Runs offscreen in a home of its own.
#include "calendar/paging/SlidePager.h"
#include "platform/Defaults.h"
#include "platform/Spring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tessel;
using namespace tessel::calendar;

namespace {
constexpr int benchRuns = 7;

// A month board: 6 weeks of 7 day cells, each a label.
QWidget *benchPage(QDate key, int offset)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const QDate first = key.addMonths(offset);
    for (int i = 0; i < 42; ++i) {
        auto *cell = new QLabel(QString::number(first.addDays(i).day()) + QStringLiteral("\nLunch · 12:00"));
        cell->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        cell->setFrameShape(QFrame::Box);
        grid->addWidget(cell, i / 7, i % 7);
    }
    return page;
}

double benchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void benchMouse(QWidget *w, QEvent::Type type, QPointF at, ulong ms)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(ms);
    QCoreApplication::sendEvent(w, &e);
}

// Paints every frame of one settle toward the next page; answers microseconds per frame.
double benchSettle(SlidePager &pager, QImage &target)
{
    Spring::Stepped stepped;
    benchMouse(&pager, QEvent::MouseButtonPress, {300, 300}, 1000);
    benchMouse(&pager, QEvent::MouseMove, {300, 150}, 1010);
    benchMouse(&pager, QEvent::MouseMove, {300, 150}, 1300);
    benchMouse(&pager, QEvent::MouseButtonRelease, {300, 150}, 1300);
    QElapsedTimer timer;
    int frames = 0;
    qint64 nanos = 0;
    while (pager.settling() && frames < 600) {
        Spring::step(1);
        timer.start();
        QPainter painter(&target);
        pager.render(&painter);
        painter.end();
        nanos += timer.nsecsElapsed();
        ++frames;
    }
    return frames ? nanos / 1000.0 / frames : 0.0;
}

double benchFloor(QImage &target, int frames)
{
    QImage page(600, 1200, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        QPainter painter(&target);
        painter.drawImage(QPointF(0, -400 + i), page);
    }
    return timer.nsecsElapsed() / 1000.0 / frames;
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/.local/state")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("bench_slide_pager (build %s): a 600x400 vertical pager of month boards, %d runs\n",
                TESSEL_BUILD_TYPE, benchRuns);

    std::vector<double> cached, plain, floor, build, cachedRatio, plainRatio;
    QImage target(600, 400, QImage::Format_ARGB32_Premultiplied);
    for (int run = 0; run < benchRuns; ++run) {
        QDate key(2026, 1, 1);
        SlidePager pager(Qt::Vertical, key, benchPage);
        pager.onStep = [&](int s) {
            key = key.addMonths(s);
            pager.setKey(key);
        };
        pager.resize(600, 400);
        pager.show();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        pager.setContentId(run + 1);
        build.push_back(timer.nsecsElapsed() / 1000.0);

        Defaults::standard().setValue(QString::fromLatin1(SlidePager::plainKey), false);
        const double c = benchSettle(pager, target);
        Defaults::standard().setValue(QString::fromLatin1(SlidePager::plainKey), true);
        const double p = benchSettle(pager, target);
        const double f = benchFloor(target, 30);
        cached.push_back(c);
        plain.push_back(p);
        floor.push_back(f);
        cachedRatio.push_back(c / f);
        plainRatio.push_back(p / f);
    }
    std::printf("floor (one strip-sized blit)  %8.1f us/frame\n", benchMedian(floor));
    std::printf("settle, cached strip          %8.1f us/frame  (%.1fx floor)\n", benchMedian(cached),
                benchMedian(cachedRatio));
    std::printf("settle, bench.pagerPlain      %8.1f us/frame  (%.1fx floor)\n", benchMedian(plain),
                benchMedian(plainRatio));
    std::printf("three pages built             %8.1f us\n", benchMedian(build));
    return 0;
}
