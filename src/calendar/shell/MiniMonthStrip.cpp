/*
 * Slides month pages along a fractional position, where a whole number means that page fills the
 * strip. Drags, touchpad scrolls and the spring's steps go through `setPosition`, which builds the
 * pages nearby, drops the distant ones and places the rest. A gesture ends in `settle`, which
 * springs to a whole page and then reports it, while `slideTo` moves without reporting. Since the
 * pages cover the strip, an event filter on them and their children feeds the pointer events back
 * into the strip's own handlers.
 */
#include "calendar/shell/MiniMonthStrip.h"

#include "platform/Spring.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace tessel::calendar {

namespace {
constexpr double stripDragStart = 6;
constexpr double stripFlingPages = 0.25;

class StripAccessible : public QAccessibleWidget
{
public:
    explicit StripAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    QStringList actionNames() const override
    {
        return {QStringLiteral("Next month"), QStringLiteral("Previous month")};
    }
    void doAction(const QString &name) override
    {
        auto *strip = static_cast<MiniMonthStrip *>(widget());
        if (name == QLatin1String("Next month")) strip->accessibilityStep(1);
        if (name == QLatin1String("Previous month")) strip->accessibilityStep(-1);
    }
};

QAccessibleInterface *stripAccessibleFactory(const QString &className, QObject *object)
{
    // The name must match the class's full name, namespace included, or the strip silently loses
    // its actions. Null leaves other objects to other factories.
    if (className == QLatin1String("tessel::calendar::MiniMonthStrip") && object && object->isWidgetType())
        return new StripAccessible(static_cast<QWidget *>(object));
    return nullptr;
}
} // namespace

MiniMonthStrip::MiniMonthStrip(PageMaker maker, QWidget *parent)
    : QWidget(parent), m_maker(std::move(maker)), m_spring(new Spring(this))
{
    // The factory serves the whole process, so the static installs it once, however many strips
    // are made.
    static const bool installed = [] {
        QAccessible::installFactory(stripAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setAccessibleName(QStringLiteral("Months"));
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_wheelRest.setSingleShot(true);
    m_wheelRest.setInterval(wheelRestMs);
    connect(&m_wheelRest, &QTimer::timeout, this,
            [this] { settle(clampPage(std::round(m_position)), true); });
    // The maker already runs here, for pages -1, 0 and 1, so whatever it captures must be ready
    // before the strip is constructed. The pages get their geometry with the first resize.
    ensurePages();
}

MiniMonthStrip::~MiniMonthStrip() = default;

int MiniMonthStrip::clampPage(double page) const
{
    // The conversion to int cuts off any fraction, so callers round, floor or ceil first.
    return int(std::clamp<double>(page, -pageLimit, pageLimit));
}

void MiniMonthStrip::setMoving(bool moving, bool byPerson)
{
    // A strip at rest is never marked as moved by the person. The signal also goes out when only
    // that mark changes, so listeners can get the same `moving` value twice in a row.
    byPerson = moving && byPerson;
    if (m_moving == moving && m_movedByPerson == byPerson) return;
    m_moving = moving;
    m_movedByPerson = byPerson;
    emit movingChanged(moving);
}

void MiniMonthStrip::setPosition(double position)
{
    m_position = std::clamp<double>(position, -pageLimit, pageLimit);
    ensurePages();
    placePages();
}

void MiniMonthStrip::ensurePages()
{
    // At rest on page 0 this is -1 to 1; at 0.4 it is -1 to 2, four pages, as two are partly in
    // view. At page 240 the clamp leaves 239 and 240.
    const int low = clampPage(std::floor(m_position) - 1);
    const int high = clampPage(std::ceil(m_position) + 1);
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() < low || it.key() > high) {
            // Deleted later, not at once: during a drag this can run from inside an event of the
            // page's own child.
            it.value()->deleteLater();
            it.value()->hide();
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    for (int page = low; page <= high; ++page) {
        if (m_pages.contains(page)) continue;
        QWidget *widget = m_maker ? m_maker(page, this) : new QWidget(this);
        // Only children that exist now get the filter, so the maker must return a page with its
        // cells already in it.
        widget->installEventFilter(this);
        for (QWidget *child : widget->findChildren<QWidget *>())
            child->installEventFilter(this);
        widget->show();
        m_pages.insert(page, widget);
    }
}

void MiniMonthStrip::placePages()
{
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        // With a width of 200 and a position of 0.25, page 0 stands at -50 and page 1 at 150.
        const double x = (it.key() - m_position) * width();
        it.value()->setGeometry(int(std::round(x)), 0, width(), height());
    }
}

void MiniMonthStrip::rebuildPages()
{
    for (QWidget *page : std::as_const(m_pages)) {
        page->hide();
        page->deleteLater();
    }
    m_pages.clear();
    ensurePages();
    placePages();
}

void MiniMonthStrip::slideTo(int page, bool animated)
{
    const int target = clampPage(page);
    // Set before the slide starts, so `page()` names the destination all the way.
    m_page = target;
    // A pending wheel rest would otherwise settle the strip afterwards, away from this target, and
    // report it as the person's.
    m_wheelRest.stop();
    if (!animated || width() <= 0) {
        m_spring->stop();
        setPosition(target);
        setMoving(false);
        return;
    }
    setMoving(true);
    m_spring->start(
        m_position, target, Spring::Motion::response(springResponse, springDamping),
        [this](double value) { setPosition(value); }, [this] { setMoving(false); });
}

void MiniMonthStrip::settle(int target, bool byUser)
{
    m_page = target;
    setMoving(true, byUser);
    m_spring->start(
        m_position, target, Spring::Motion::response(springResponse, springDamping),
        [this](double value) { setPosition(value); },
        [this, target, byUser] {
            // Moving ends before the report, so a listener to `userPaged` finds the strip at rest.
            setMoving(false);
            if (byUser) emit userPaged(target);
        });
}

void MiniMonthStrip::accessibilityStep(int delta)
{
    // Counts from the destination, not the current position, so quick repeated steps add up. The
    // report goes out at once, while the slide still runs, and at the limit too, where the page
    // stays the same.
    const int target = clampPage(m_page + delta);
    slideTo(target, true);
    emit userPaged(target);
}

void MiniMonthStrip::resizeEvent(QResizeEvent *)
{
    placePages();
}

void MiniMonthStrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press only records where a drag would begin; the strip moves once the pointer has gone 6
    // sideways, so that small shakes still count as a click.
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = event->position();
    m_pressPosition = m_position;
    m_sampleClock.start();
    m_lastSampleX = event->position().x();
    m_lastSampleMs = 0;
    m_velocity = 0;
}

void MiniMonthStrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || width() <= 0) return;
    const double dx = event->position().x() - m_pressPoint.x();
    if (!m_dragging && std::abs(dx) < stripDragStart) return;
    if (!m_dragging) {
        m_dragging = true;
        m_spring->stop();
        setMoving(true, true);
    }
    const qint64 ms = m_sampleClock.elapsed();
    // Events within the same millisecond are left out, which avoids a division by zero. The speed
    // is that of the latest interval: 10 to the left in 10 ms at width 200 is 0.05 pages, so 5
    // pages per second.
    if (ms > m_lastSampleMs) {
        const double pages = -(event->position().x() - m_lastSampleX) / width();
        m_velocity = pages / (double(ms - m_lastSampleMs) / 1000.0);
        m_lastSampleMs = ms;
        m_lastSampleX = event->position().x();
    }
    // Measured from the press, not the last event, so rounding does not add up. Moving left raises
    // the position: -50 at width 200 is a quarter page on.
    setPosition(m_pressPosition - dx / width());
}

void MiniMonthStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) return;
    m_pressed = false;
    if (!m_dragging) return;
    m_dragging = false;
    // A quick flick goes one page on even when it moved less than half a page.
    double projected = m_position + std::clamp(m_velocity * 0.15, -0.6, 0.6);
    // For example, 0.1 pages moved at 1.5 pages per second projects to 0.1 + 0.225 = 0.325. Plain
    // rounding would fall back to the old page, but this passes both tests and goes one page on.
    if (std::abs(m_velocity) > 1 && std::abs(projected - m_pressPosition) > stripFlingPages)
        projected = m_pressPosition + (m_velocity > 0 ? 1 : -1) *
                                          std::max(1.0, std::round(std::abs(projected - m_pressPosition)));
    // However far or fast the drag, it ends at most one page from where it was pressed.
    const int start = int(std::round(m_pressPosition));
    const int target = clampPage(std::clamp<double>(std::round(projected), start - 1, start + 1));
    settle(target, true);
}

void MiniMonthStrip::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double dx = 0;
    if (!pixels.isNull())
        dx = pixels.x();
    else if (angle.x() != 0)
        dx = angle.x() / 120.0 * width();
    // A mainly vertical scroll is left ignored, so that a parent that scrolls can have it.
    if (dx == 0 || std::abs(dx) < std::abs(double(pixels.isNull() ? angle.y() : pixels.y())) ||
        width() <= 0) {
        event->ignore();
        return;
    }
    event->accept();
    m_spring->stop();
    setMoving(true, true);
    if (pixels.isNull()) {
        // A notched wheel tilted sideways: one page per notch.
        m_position = std::round(m_position);
        // Counts from the nearest whole page, so a notch during a slide still lands on a page. A
        // positive delta goes back, as in the pixel path below.
        settle(clampPage(m_position - (dx > 0 ? 1 : -1)), true);
        return;
    }
    setPosition(m_position - dx / width());
    // A device that reports the end of its scroll settles at once; otherwise each event restarts
    // the timer, and the strip settles after 150 ms of quiet.
    if (event->phase() == Qt::ScrollEnd)
        settle(clampPage(std::round(m_position)), true);
    else
        m_wheelRest.start();
}

bool MiniMonthStrip::eventFilter(QObject *watched, QEvent *event)
{
    // A drag that begins on a day cell still moves the strip; a plain click stays the cell's.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        // Mapped into the strip, which stays put. The cell moves with its page during a drag, so
        // its own coordinates would shift under the pointer.
        const QPointF local = mapFromGlobal(widget->mapToGlobal(mouse->position()));
        QMouseEvent copy(mouse->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                         mouse->modifiers());
        // Read beforehand, because the release handler clears the flag.
        const bool wasDragging = m_dragging;
        if (event->type() == QEvent::MouseButtonPress) mousePressEvent(&copy);
        if (event->type() == QEvent::MouseMove) mouseMoveEvent(&copy);
        if (event->type() == QEvent::MouseButtonRelease) {
            mouseReleaseEvent(&copy);
            if (wasDragging) {
                // The cell must not take a drag's release as a click.
                if (auto *button = qobject_cast<QAbstractButton *>(watched)) button->setDown(false);
                return true;
            }
        }
        // False until a drag has begun, so the cell gets its press and a plain release and can
        // click; moves during a drag stop here.
        return m_dragging;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        wheelEvent(wheel);
        // An ignored wheel event goes on to the widget it was meant for.
        return wheel->isAccepted();
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessel::calendar
