#include "calendar/home/BottomBar.h"

#include "calendar/home/ActionPill.h"
#include "calendar/home/HomeButton.h"
#include "calendar/home/HomeState.h"
#include "calendar/home/PillButton.h"
#include "calendar/home/SetPicker.h"
#include "calendar/home/ViewMenu.h"
#include "calendar/look/Theme.h"
#include "kits/diagnostics/Usage.h"
#include "platform/Spring.h"
#include "platform/TabChain.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessel::calendar {

namespace {
// The ground colour fading in from transparent over the bar's 150 points; it takes no clicks.
class BottomFade : public QWidget
{
public:
    explicit BottomFade(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("BottomFade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ground = Theme::ground().resolve(palette());
        QLinearGradient fade(0, 0, 0, height());
        QColor clear = ground;
        clear.setAlphaF(0);
        QColor mostly = ground;
        mostly.setAlphaF(0.94);
        fade.setColorAt(0, clear);
        fade.setColorAt(BottomBar::fadeClearShare, mostly);
        fade.setColorAt(0.4, ground);
        fade.setColorAt(1, ground);
        painter.fillRect(rect(), fade);
    }
};
} // namespace

BottomBar::BottomBar(HomeState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_nowSpring(new Spring(this))
{
    setObjectName(QStringLiteral("BottomBar"));
    if (parent) m_fade = new BottomFade(parent);
    HomeButton::Look look;
    look.fill = Theme::now();
    look.ink = Theme::onAccent();
    look.font = Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold);
    look.symbol = QStringLiteral("arrow.uturn.backward");
    look.padX = 18;
    look.minHeight = 44;
    m_now = new HomeButton(QStringLiteral("Now"), look, this);
    m_now->setObjectName(QStringLiteral("NowCapsule"));
    m_now->setAccessibleName(QString::fromLatin1(nowLabel));
    m_now->setGraphicsEffect(new QGraphicsOpacityEffect(m_now));
    connect(m_now, &QAbstractButton::clicked, this, [this] { m_state.goToday(true); });

    HomeState *s = &m_state;
    m_pill = new ActionPill([s] { s->setSheet(HomeState::Sheet::ask); },
                            [s] {
                                Usage::record(Usage::Feature::searchOpen);
                                s->setSheet(HomeState::Sheet::search);
                            },
                            [s] {
                                s->setAdding(HomeState::AddTarget{s->focus(), QString()});
                            },
                            this);
    makeMenus();
    // The set picker's keys follow the saved sets: a new count claims its digits afresh.
    connect(&m_state, &HomeState::setsChanged, this, &BottomBar::makeMenus);
    connect(&m_state, &HomeState::nowVisibleChanged, this, [this] { followNow(isVisible()); });
    followNow(false);
}

BottomBar::~BottomBar()
{
    delete m_fade;
}

void BottomBar::makeMenus()
{
    if (m_menuSets == m_state.sets().size() && m_sets) return;
    m_menuSets = m_state.sets().size();
    delete m_sets;
    if (!m_view) m_view = new ViewMenu(m_state, true, this);
    m_sets = new SetPicker(m_state, true, this);
    m_sets->show();
    m_view->setKeyboardReachable(true);
    m_sets->setKeyboardReachable(true);
    // Tab walks the bar as it reads, left to right; the menus and a new picker are made after the
    // capsule and the pill, and a new picker would otherwise come last in the window.
    TabChain::place(this, {m_view, m_sets, m_now, m_pill->button(0), m_pill->button(1), m_pill->button(2)});
    relayout();
}

void BottomBar::followNow(bool animate)
{
    const bool show = !m_state.nowVisible();
    if (show == m_nowShown && (m_nowSpring->running() || !animate)) {
        if (!animate) {
            m_nowScale = show ? 1 : 0;
            relayout();
        }
        return;
    }
    m_nowShown = show;
    if (!animate) {
        m_nowSpring->stop();
        m_nowScale = show ? 1 : 0;
        relayout();
        return;
    }
    m_nowSpring->start(m_nowScale, show ? 1 : 0, Spring::Motion::response(0.5, 0.85), [this](double v) {
        m_nowScale = v;
        relayout();
    });
}

void BottomBar::relayout()
{
    if (!m_pill) return;
    // The row: view menu, set picker, room, the pill; centred on one line above the bottom padding.
    const int rowHeight =
        std::max({m_view ? m_view->height() : 0, m_sets ? m_sets->height() : 0, m_pill->height()});
    const int rowTop = height() - bottomPadding - rowHeight;
    int x = sidePadding;
    // The touch faces keep room for their shadows; their capsules line up with the padding.
    constexpr int faceRoom = 12;
    const auto place = [&](QWidget *w, int room) {
        if (!w) return;
        w->move(x - room, rowTop + (rowHeight - w->height()) / 2);
        x += w->width() - 2 * room + spacing;
    };
    place(m_view, faceRoom);
    const int pillX = width() - sidePadding - m_pill->width() + ActionPill::shadowRoom;
    if (m_sets) {
        // The picker shrinks before it would run under the pill.
        const int room = pillX + ActionPill::shadowRoom - spacing - x + 2 * faceRoom;
        if (m_sets->width() > room && room > 0) m_sets->setFixedWidth(room);
        place(m_sets, faceRoom);
    }
    m_pill->move(pillX, rowTop + (rowHeight - m_pill->height()) / 2);

    // The capsule: centred above the row, scaled about its centre. On a short view it rides in the
    // row's middle instead when the room between the picker and the pill holds it, so that it covers
    // none of the agenda's few rows.
    const QSize full = m_now->sizeHint();
    const double scale = std::max(0.00001, m_nowScale);
    const QSize size(std::max(1, int(std::lround(full.width() * scale))),
                     std::max(1, int(std::lround(full.height() * scale))));
    const bool inRow = m_state.isShort() && width() / 2 - full.width() / 2 >= x &&
                       width() / 2 + (full.width() + 1) / 2 + spacing <= pillX + ActionPill::shadowRoom;
    const QPoint centre(width() / 2, inRow ? rowTop + rowHeight / 2
                                           : rowTop - spacing + (m_view ? faceRoom : 0) - full.height() / 2);
    m_now->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    static_cast<QGraphicsOpacityEffect *>(m_now->graphicsEffect())
        ->setOpacity(std::clamp(m_nowScale, 0.0, 1.0));
    m_now->setVisible(m_nowScale > 0.001);

    // Clicks reach only the capsule and the row; the fade lets them through.
    QRegion region;
    for (QWidget *w : {static_cast<QWidget *>(m_view), static_cast<QWidget *>(m_sets),
                       static_cast<QWidget *>(m_pill), static_cast<QWidget *>(m_now)})
        if (w && w->isVisibleTo(this)) region += w->geometry();
    setMask(region.isEmpty() ? QRegion(0, 0, 1, 1) : region);
}

int BottomBar::rowCover() const
{
    const int fade = m_state.isShort() ? shortFadeHeight : fadeHeight;
    int row = 0;
    for (const QWidget *w : {static_cast<const QWidget *>(m_view), static_cast<const QWidget *>(m_sets),
                             static_cast<const QWidget *>(m_pill)})
        if (w && !w->isHidden()) row = std::max(row, w->height());
    return std::max(fade - int(std::lround(fade * fadeClearShare)), bottomPadding + row);
}

int BottomBar::coverTop() const
{
    int top = y() + height() - rowCover();
    if (m_now->isVisibleTo(this)) top = std::min(top, y() + m_now->y());
    return top;
}

void BottomBar::resizeEvent(QResizeEvent *)
{
    relayout();
    placeFade();
}

void BottomBar::moveEvent(QMoveEvent *)
{
    // A view that grows or shrinks moves the bar: the capsule may change its place.
    relayout();
    placeFade();
}

void BottomBar::placeFade()
{
    if (!m_fade) return;
    // The fade lies beside the bar, under it, since the bar's mask clips whatever it paints itself.
    const int fade = m_state.isShort() ? shortFadeHeight : fadeHeight;
    m_fade->setGeometry(QRect(x(), y() + height() - fade, width(), fade));
    m_fade->stackUnder(this);
}

} // namespace tessel::calendar
