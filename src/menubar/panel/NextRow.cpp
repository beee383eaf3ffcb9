/*
 * Shows the next meeting as a single row: a wide button that opens the event, with a Join button
 * beside it when there is a link. `refresh` stores the event and time in `m_e` and `m_now`, and
 * the open button's painter and both click handlers read them from there, so the widgets can
 * outlive a change of meeting. Wording shared with the larger card comes from `NextMeetingCard`,
 * while the row adds its own kicker. A layout places the two buttons, and the row itself paints
 * just the background.
 */
#include "menubar/panel/NextRow.h"

#include "menubar/kit/PressStyle.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/NextMeetingCard.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelPaint.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tessel::menubar {

namespace {
QFont nextRowKickerFont()
{
    return PanelPaint::font(10.5, QFont::Bold, 0.5);
}
QFont nextRowTitleFont()
{
    return PanelPaint::font(13.5, QFont::DemiBold);
}
QFont nextRowJoinFont()
{
    return PanelPaint::font(13, QFont::DemiBold);
}
} // namespace

NextRow::NextRow(const DayEvent &e, const QDateTime &now, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 8, 12, 8);
    m_row->setSpacing(10);
    m_open = new PanelButton(
        QSize(200, 44),
        [this](QPainter &p, const PanelButton &b) {
            const qreal h = b.height();
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::hex(m_e.color, Theme::accent()));
            p.drawRoundedRect(QRectF(0, (h - 30) / 2, 4, 30), 2, 2);
            const qreal x = 14;
            // The text starts 14 in, past the bar, and stops 6 short of the edge: a button 200
            // wide leaves 180. The floor of 0 prevents a negative width when the row is squeezed.
            const qreal w = std::max<qreal>(0, b.width() - x - 6);
            const qreal kh = PanelPaint::lineHeight(nextRowKickerFont());
            const qreal th = PanelPaint::lineHeight(nextRowTitleFont());
            // The kicker, a gap of 1 and the title are centred together as one block.
            const qreal top = (h - kh - 1 - th) / 2;
            PanelPaint::line(p, QRectF(x, top, w, kh), kicker(m_e, m_now), nextRowKickerFont(),
                             urgent(m_e, m_now) ? Theme::now() : Theme::accentInk());
            PanelPaint::line(p, QRectF(x, top + kh + 1, w, th),
                             m_e.title.isEmpty() ? tr("Untitled") : m_e.title, nextRowTitleFont(),
                             Theme::ink());
        },
        // The meeting the row shows at the click.
        [this] { PanelActions::openInTessel(m_e, m_close); }, this);
    m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_open->setAccessibleDescription(tr("Opens it in Tessel Calendar"));
    // The stretch of 1 gives this button all the width that Join doesn't take. When Join goes, it
    // grows over the whole row.
    m_row->addWidget(m_open, 1);
    // The open button must exist by now, because `refresh` uses it without a null check; `m_join`
    // may still be null.
    refresh(e, now);
}

void NextRow::refresh(const DayEvent &e, const QDateTime &now)
{
    m_e = e;
    m_now = now;
    m_open->setAccessibleName(e.title);
    // The painter takes its text and colours from `m_e` and `m_now`, so new values show only after
    // a repaint.
    m_open->update();
    if (!e.join) {
        if (m_join) {
            // It may be the sender of the click that led here: it goes later.
            m_join->hide();
            m_join->deleteLater();
            m_join = nullptr;
        }
        return;
    }
    const JoinLink link = *e.join;
    const QString word = NextMeetingCard::joinWord(e, now);
    if (!m_join) {
        PressStyle::Look look;
        look.font = nextRowJoinFont();
        look.text = Theme::onAccent();
        look.fill = Theme::accent();
        look.minFrame = QSizeF(0, 44);
        look.padX = 16;
        m_join = new PressStyle(word, look, this);
        // The handler reads `m_e` at the click, so it is connected once and still joins the right
        // meeting after later refreshes.
        connect(m_join, &QAbstractButton::clicked, this, [this] { PanelActions::join(m_e, m_close); });
        m_row->addWidget(m_join);
        // In a row already on screen, a new child stays hidden until it is shown.
        if (isVisible()) m_join->show();
    }
    if (m_join->text() != word) {
        m_join->setText(word);
        // The layout has to make room for the new word, as "Rejoin" and "Join" differ in width.
        m_join->updateGeometry();
    }
    m_join->setToolTip(NextMeetingCard::joinHelp(link));
    m_join->setAccessibleName(NextMeetingCard::joinAccessibleName(e, link));
}

QString NextRow::countdown(qint64 m)
{
    // Puts the shared text in capitals to match the kicker: 65 minutes becomes "IN 1 HR 5 MIN".
    return NextMeetingCard::startsIn(m).toUpper();
}

QString NextRow::kicker(const DayEvent &e, const QDateTime &now)
{
    // Once the start is reached the kicker drops the countdown; before that, 65 minutes reads
    // "NEXT · IN 1 HR 5 MIN".
    if (NextMeetingCard::isLive(e, now)) return QStringLiteral("NOW");
    return QStringLiteral("NEXT · ") + countdown(NextMeetingCard::minutesUntil(e, now));
}

bool NextRow::urgent(const DayEvent &e, const QDateTime &now)
{
    // For whole minutes this is the same limit as the card's `< 16`, so both turn urgent at the
    // same moment. Change them together.
    return NextMeetingCard::isLive(e, now) || NextMeetingCard::minutesUntil(e, now) <= 15;
}

QSize NextRow::sizeHint() const
{
    // The height is the 44 of the buttons plus the 8 of margin above and below.
    return {352, 60};
}

void NextRow::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    PanelPaint::nextMeetingCard(p, r);
}

} // namespace tessel::menubar
