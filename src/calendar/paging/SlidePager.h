#pragma once

#include "calendar/paging/Presented.h"

#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

class TrackpadSlide;

// A strip of three pages (the key's neighbours either side) that slides along one axis under a mouse
// drag or a two-finger trackpad slide, settles on the next, the previous or the same page, and tells
// its owner through `onStep` only once the move has settled; the owner then moves the key. When the
// key changes from outside, the new page slides in from the side it lies on. The pages are built by
// the owner's factory only when [key, content id], the axis or the size change; while the strip
// moves it is one cached image (unless "bench.pagerPlain" is set) and only the centre page takes
// input. Owned by the view that places it; main thread.
class SlidePager : public QWidget
{
    Q_OBJECT
public:
    // Builds the page `offset` (-1, 0 or +1) pages from `key`; the pager owns what it returns.
    using PageFactory = std::function<QWidget *(QDate key, int offset)>;

    static constexpr const char *plainKey = "bench.pagerPlain";
    // A mouse drag decides its axis once it has moved this far.
    static constexpr double dragMinimum = 12.0;
    // An arrival's spring: response 0.32 s, critically damped.
    static constexpr double arrivalResponse = 0.32;

    SlidePager(Qt::Orientation axis, QDate key, PageFactory page, QWidget *parent = nullptr);
    ~SlidePager() override;

    std::function<void(int step)> onStep;

    [[nodiscard]] QDate key() const { return m_key; }
    // An outside change of the key slides the new page in; a change the pager asked for through
    // `onStep` only rebuilds.
    void setKey(QDate key);
    [[nodiscard]] QVariant contentId() const { return m_contentId; }
    // Rebuilds the pages when the id changes, without motion.
    void setContentId(const QVariant &id);
    [[nodiscard]] Qt::Orientation axis() const { return m_axis; }
    void setAxis(Qt::Orientation axis);

    // Reads "bench.pagerPlain" (false when absent) each time it is asked.
    [[nodiscard]] static bool plain();

    // The page extent along the axis: the height on the vertical axis, else the width.
    [[nodiscard]] double extent() const;
    // The offset the pager is heading to, and the offset on screen this frame.
    [[nodiscard]] double slide() const { return m_slide; }
    [[nodiscard]] double presented() const { return m_presented->value; }
    [[nodiscard]] int pendingPage() const { return m_pendingPage; }
    [[nodiscard]] bool settling() const;
    [[nodiscard]] bool moving() const;
    // How many times the three pages were built.
    [[nodiscard]] int builds() const { return m_builds; }
    // The page at `offset`, as built for the current key.
    [[nodiscard]] QWidget *page(int offset) const;
    // True while a moving strip is drawn as one cached image.
    [[nodiscard]] bool drawsCachedStrip() const { return !m_cache.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct DragSample
    {
        double along = 0.0;
        double t = 0.0;
    };

    void began(double e);
    void changed(double translation, double e);
    void ended(double translation, double velocity, bool cancelled, double e);
    void arrive(QDate from, QDate to, double e);
    void setSlideNow(double value);
    void present(double value);
    void rebuild();
    void place();
    void step(int page);
    [[nodiscard]] bool reduceMotion() const;

    Qt::Orientation m_axis;
    QDate m_key;
    QVariant m_contentId = 0;
    PageFactory m_page;

    double m_slide = 0.0;
    double m_slideFrom = 0.0;
    int m_pendingPage = 0;
    qint64 m_generation = 0;
    std::shared_ptr<Presented> m_presented = std::make_shared<Presented>();
    bool m_ownStep = false;
    std::optional<bool> m_mouseSlide;
    bool m_sliding = false;
    bool m_appeared = false;

    QPoint m_pressAt;
    bool m_pressed = false;
    QList<DragSample> m_dragSamples;

    QWidget *m_strip = nullptr;
    QList<QPointer<QWidget>> m_pages;
    QSize m_builtSize;
    Qt::Orientation m_builtAxis;
    int m_builds = 0;
    QPixmap m_cache;
    bool m_plainNow = false;
    Spring *m_spring = nullptr;
    TrackpadSlide *m_trackpad = nullptr;
};

} // namespace tessel::calendar
