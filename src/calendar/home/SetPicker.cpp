/*
 * Puts a menu of calendar sets behind a capsule that names the current one. The face only draws
 * and measures; the picker feeds it text, takes the mouse and the keyboard, and fixes its own size
 * to the face's. State and store signals lead to refresh, which renews label and rows, and the
 * event filter renews the rows once more on a press. A touch flag chosen at construction switches
 * the face between two sets of measures.
 */
#include "calendar/home/SetPicker.h"

#include "calendar/home/HomeMenus.h"
#include "calendar/home/HomeState.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
// The picker's face: the set's name on a capsule.
class SetPickerFace : public QWidget
{
public:
    SetPickerFace(bool touch, QWidget *parent = nullptr) : QWidget(parent), m_touch(touch)
    {
        // Presses pass through to the picker beneath, where the menu and the event filter receive
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const QString &text)
    {
        m_text = text;
        updateGeometry();
        update();
    }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QFont font() const
    {
        if (m_touch) return Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
        QFont f = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
        f.setPixelSize(14);
        return f;
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // Rounded up with a point to spare, so the text the width was measured for is never cut.
        const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 2;
        // A text measured as 100 counts as 102, and 32 for the ends plus 24 for the shadow make
        // 158, unless the cap is lower. Longer names are elided in painting.
        if (m_touch)
            return {std::min(text + 32 + 2 * room, SetPicker::touchMaxWidth + 2 * room), 50 + 2 * room};
        // Two ends of 12, a gap of 5 and a chevron of 10: the same 39 points that paintEvent keeps
        // clear of the text.
        return {text + 24 + 5 + 10, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = m_touch ? QRectF(rect()).adjusted(room, room, -room, -room) : QRectF(rect());
        const QRectF shape = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = shape.height() / 2;
        if (m_touch) {
            // Ten faint layers, each with alpha 3 of 255, pile up towards the capsule and so fade
            // outwards. The largest grows by 6 and all sit 4 lower, so the shadow stays within the
            // 12 points of room.
            for (int i = 10; i >= 1; --i) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(0, 0, 0, int(255 * 0.12 / 10.0)));
                painter.drawRoundedRect(shape.translated(0, 4).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6),
                                        radius + i * 0.6, radius + i * 0.6);
            }
        }
        QColor fill = Theme::card().resolve(palette());
        if (m_touch) fill.setAlphaF(0.94);
        painter.setBrush(fill);
        painter.setPen(QPen(Theme::line().resolve(palette()), 1));
        painter.drawRoundedRect(shape, radius, radius);
        // The picker beneath the face takes the keyboard; the face shows it.
        if (parentWidget() && parentWidget()->hasFocus()) {
            // The touch face has room for a ring outside its capsule; the other fills its widget,
            // so its ring must go inside or be clipped.
            const QRectF ring = m_touch ? shape.adjusted(-2, -2, 2, 2) : shape.adjusted(1, 1, -1, -1);
            painter.setPen(QPen(Theme::accent().resolve(palette()), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        }
        painter.setFont(font());
        painter.setPen(Theme::ink().resolve(palette()));
        if (m_touch) {
            const QRectF text = capsule.adjusted(16, 0, -16, 0);
            painter.drawText(text, Qt::AlignCenter,
                             QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, int(text.width())));
            return;
        }
        // The right side gives up 12 for the end and 15 for the chevron and its gap.
        const QRectF text = capsule.adjusted(12, 0, -12 - 15, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, int(text.width())));
        SymbolImage::draw(painter, QStringLiteral("chevron.down"),
                          QRectF(capsule.right() - 12 - 10, capsule.top(), 10, capsule.height()), 10,
                          Theme::muted().resolve(palette()));
    }

private:
    static constexpr int room = 12; // the shadow's room around the touch capsule
    bool m_touch;
    QString m_text;
};
} // namespace

// The base is built before m_state, so its arguments use the `state` parameter. The new face is
// what label() returns later, which the casts to SetPickerFace rely on.
SetPicker::SetPicker(HomeState &state, bool touch, QWidget *parent)
    : TesselMenu(HomeMenus(state).setMenuItems(), new SetPickerFace(touch), pickerWidth,
                 QStringLiteral("sets"), parent),
      m_state(state)
{
    setObjectName(QStringLiteral("SetPicker"));
    // Filtering its own events lets the picker act on a press before its ordinary handlers run.
    installEventFilter(this);
    connect(&state, &HomeState::setsChanged, this, &SetPicker::refresh);
    connect(&state.store(), &CalendarStore::loadCountChanged, this, &SetPicker::refresh);
    refresh();
}

QString SetPicker::text() const
{
    return static_cast<SetPickerFace *>(label())->text();
}

void SetPicker::refresh()
{
    const QString current = HomeMenus(m_state).setLabel();
    static_cast<SetPickerFace *>(label())->setText(current);
    setAccessibleName(QStringLiteral("Calendar set, ") + current);
    setSections(HomeMenus(m_state).setMenuItems());
    // The text must be set before this point, since the face's size hint is measured from it and
    // the picker copies that size.
    label()->adjustSize();
    setFixedSize(label()->sizeHint());
}

bool SetPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The rows follow the state as the menu opens.
    if (watched == this && event->type() == QEvent::MouseButtonPress && !isOpen())
        setSections(HomeMenus(m_state).setMenuItems());
    // The press is passed on after the rows are renewed, so the base class still decides what
    // becomes of it.
    return TesselMenu::eventFilter(watched, event);
}

} // namespace tessel::calendar
