/*
 * Draws the view menu's round control and keeps the menu's rows in step with the home state.
 * HomeMenus supplies the rows, at construction and again in refresh(), which runs on changes of
 * mode, scope and invitations, and on a press while the menu is closed. The event filter sees the
 * widget's own events first, counts clicks, then passes everything on to TesselMenu.
 */
#include "calendar/home/ViewMenu.h"

#include "calendar/home/HomeMenus.h"
#include "calendar/home/HomeState.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "kits/diagnostics/Usage.h"

#include <QMouseEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {
// The control's face: the three lines on a circle.
class ViewMenuFace : public QWidget
{
public:
    explicit ViewMenuFace(bool touch) : m_touch(touch)
    {
        const int side = m_touch ? 50 + 2 * room : 32;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = m_touch ? QRectF(rect()).adjusted(room, room, -room, -room) : QRectF(rect());
        const QRectF shape = circle.adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_touch) {
            // Ten faint ellipses, widest first, add up to a soft shadow. int(255 * 0.12 / 10.0) is
            // 3, so one layer barely shows and the middle, under all ten, is darkest. The widest
            // reaches 6 out and 4 down, 10 in all, which fits the 12 of `room`.
            for (int i = 10; i >= 1; --i) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, int(255 * 0.12 / 10.0)));
                painter.drawEllipse(shape.translated(0, 4).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
            }
        }
        QColor fill = Theme::card().resolve(palette());
        fill.setAlphaF(0.94);
        painter.setBrush(fill);
        painter.setPen(QPen(Theme::line().resolve(palette()), 1));
        painter.drawEllipse(shape);
        SymbolImage::draw(painter, QStringLiteral("line.3.horizontal"), circle, m_touch ? 18 : 15,
                          Theme::ink().resolve(palette()));
        // The menu beneath the face takes the keyboard; the face shows it.
        if (parentWidget() && parentWidget()->hasFocus()) {
            painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
            painter.setBrush(Qt::NoBrush);
            // The touch ring lies outside the circle, where `room` leaves space; without that
            // margin it goes inside, or the widget's edge would cut it.
            painter.drawEllipse(m_touch ? shape.adjusted(-2, -2, 2, 2) : shape.adjusted(1, 1, -1, -1));
        }
    }

private:
    static constexpr int room = 12;
    bool m_touch;
};
} // namespace

// The base is built before m_state is set, so its rows come from the `state` parameter.
ViewMenu::ViewMenu(HomeState &state, bool touch, QWidget *parent)
    : TesselMenu(HomeMenus(state).viewMenuItems(), new ViewMenuFace(touch), menuWidth, QStringLiteral("view"),
                 parent),
      m_state(state)
{
    setObjectName(QStringLiteral("ViewMenu"));
    setAccessibleName(QStringLiteral("Views and settings"));
    installEventFilter(this);
    connect(&state, &HomeState::modeChanged, this, &ViewMenu::refresh);
    // Where the window shows scopes, the tick follows the scope.
    connect(&state, &HomeState::preferenceChanged, this, [this](const QString &key) {
        if (key == QLatin1String(HomeState::wideViewKey)) refresh();
    });
    connect(&state.invites(), &InviteStore::invitesChanged, this, &ViewMenu::refresh);
    connect(&state.invites(), &InviteStore::problemsChanged, this, &ViewMenu::refresh);
    setFixedSize(label()->size());
}

void ViewMenu::refresh()
{
    setSections(HomeMenus(m_state).viewMenuItems());
}

bool ViewMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A release outside the control, after dragging off it, is not counted.
    if (watched == this && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
        Usage::record(Usage::Feature::viewMenu);
    // The rows are renewed before the base class handles the press, so the menu opens on the
    // current state.
    if (watched == this && event->type() == QEvent::MouseButtonPress && !isOpen()) refresh();
    return TesselMenu::eventFilter(watched, event);
}

} // namespace tessel::calendar
