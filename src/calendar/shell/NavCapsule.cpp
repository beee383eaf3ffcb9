/*
 * Lays out three buttons in a row and paints the shared background and dividers behind them. Each
 * click goes straight to the callback given at construction, so no date or step is kept here.
 * Changing the unit only rewrites the two arrows' labels; the callbacks' owner has to make the
 * step itself match.
 */
#include "calendar/shell/NavCapsule.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromeButton.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/TourAnchor.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tessel::calendar {

namespace {
constexpr int navDividerHeight = 18;

ChromeButton *navArrow(const QString &symbol, std::function<void()> action, QWidget *parent)
{
    ChromeButton::Face face;
    face.symbol = symbol;
    face.symbolSize = 13;
    face.ink = Theme::ink();
    face.minimum = QSize(32, 30);
    auto *button = new ChromeButton(face, parent);
    // The parent is the connection's context, so the action is no longer called once the parent is
    // gone. An empty action makes the click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, parent, [action] {
        if (action) action();
    });
    return button;
}
} // namespace

NavCapsule::NavCapsule(std::function<void()> onPrev, std::function<void()> onToday,
                       std::function<void()> onNext, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_prev = navArrow(QStringLiteral("chevron.left"), std::move(onPrev), this);
    ChromeButton::Face today;
    today.text = QStringLiteral("Today");
    today.font = ChromePaint::font(13, QFont::DemiBold);
    today.ink = Theme::ink();
    today.padding = 14;
    today.minimum = QSize(0, 30);
    m_today = new ChromeButton(today, this);
    m_today->setToolTip(QStringLiteral("Go to Today (Ctrl+T)"));
    tourAnchor(m_today, QStringLiteral("today"));
    connect(m_today, &QAbstractButton::clicked, this, [onToday] {
        if (onToday) onToday();
    });
    m_next = navArrow(QStringLiteral("chevron.right"), std::move(onNext), this);
    row->addWidget(m_prev);
    row->addSpacing(1);
    row->addWidget(m_today);
    row->addSpacing(1);
    row->addWidget(m_next);
    // Comes last because it writes to both arrows, which must exist by then.
    setUnit(QStringLiteral("week"));
}

void NavCapsule::setUnit(const QString &unit)
{
    m_prev->setLabel(QStringLiteral("Previous ") + unit);
    m_next->setLabel(QStringLiteral("Next ") + unit);
}

void NavCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ChromePaint::capsule(painter, QRectF(rect()), ChromePaint::color(Theme::card(), this),
                         ChromePaint::color(Theme::line(), this));
    const QColor line = ChromePaint::color(Theme::line(), this);
    const qreal top = (height() - navDividerHeight) / 2.0;
    // Each divider fills the one-pixel gap made by addSpacing(1), where no button covers it.
    // QRect::right() is the last column inside, so an arrow at 0 that is 32 wide gives 31 + 1 =
    // 32. In a height of 30 the line runs from 6 to 24.
    painter.fillRect(QRectF(m_prev->geometry().right() + 1, top, 1, navDividerHeight), line);
    painter.fillRect(QRectF(m_next->geometry().left() - 1, top, 1, navDividerHeight), line);
}

} // namespace tessel::calendar
