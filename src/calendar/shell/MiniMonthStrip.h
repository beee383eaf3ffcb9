#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tessel {
class Spring;
}

namespace tessel::calendar {

// The mini month's horizontal strip of month pages, ids -240 through 240, one page as wide as the
// strip. Only the page in view and its two neighbours exist. A drag, or a horizontal wheel or touchpad
// scroll, moves the strip with the pointer and then settles on a whole page; a program moves it to a
// page at once or along a spring (response 0.35 s, damping fraction 1, so it never overshoots). It
// reports whether it is moving and, after a gesture of the person's, the page it came to rest on. For
// assistive technology it is a container of its pages with the actions "Next month" and "Previous
// month". Owned by the sidebar; main thread.
class MiniMonthStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int pageLimit = 240;
    static constexpr int stripHeight = 198;
    static constexpr double springResponse = 0.35;
    static constexpr double springDamping = 1.0;
    static constexpr int wheelRestMs = 150;
    using PageMaker = std::function<QWidget *(int page, QWidget *parent)>;

    explicit MiniMonthStrip(PageMaker maker, QWidget *parent = nullptr);
    ~MiniMonthStrip() override;

    // The page the strip rests on, or is moving to.
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] bool moving() const { return m_moving; }
    // Moving under the person's drag or scroll, or settling after one; a program's slide is not.
    [[nodiscard]] bool movedByPerson() const { return m_movedByPerson; }
    // The pages that exist now, by id.
    [[nodiscard]] QList<int> builtPages() const { return m_pages.keys(); }
    [[nodiscard]] QWidget *pageWidget(int page) const { return m_pages.value(page); }

    // Moves to `page` (clamped): at once, or along the spring.
    void slideTo(int page, bool animated);
    // Makes every built page again (their months or looks changed).
    void rebuildPages();
    // The accessibility actions: one page on or back, within ±240.
    void accessibilityStep(int delta);

signals:
    void movingChanged(bool moving);
    // A gesture of the person's, or an accessibility action, came to rest on `page`.
    void userPaged(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPosition(double position);
    void setMoving(bool moving, bool byPerson = false);
    void ensurePages();
    void placePages();
    void settle(int target, bool byUser);
    [[nodiscard]] int clampPage(double page) const;

    PageMaker m_maker;
    QMap<int, QWidget *> m_pages;
    double m_position = 0;
    int m_page = 0;
    bool m_moving = false;
    bool m_movedByPerson = false;
    Spring *m_spring;
    // A drag: where it began, the position then, and the last samples for its speed.
    bool m_dragging = false;
    bool m_pressed = false;
    QPointF m_pressPoint;
    double m_pressPosition = 0;
    QElapsedTimer m_sampleClock;
    double m_lastSampleX = 0;
    qint64 m_lastSampleMs = 0;
    double m_velocity = 0; // pages per second
    QTimer m_wheelRest;
};

} // namespace tessel::calendar
