/*
 * Shows one meeting in two rows: kicker and time span above, then colour bar, title, countdown and
 * an optional Join button. `refresh` stores the event and time, creates, updates or drops the
 * button, and asks for a new layout and repaint. The same row arithmetic appears in
 * `heightForWidth`, `placeJoin` and `paintEvent`, so a change to a gap or font has to reach all
 * three. The static functions make the texts from an event and a time alone and hold no state.
 */
#include "menubar/panel/NextMeetingCard.h"

#include "menubar/kit/JoinOpener.h"
#include "menubar/kit/MeetingCountdown.h"
#include "menubar/kit/PressStyle.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelPaint.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

namespace tessel::menubar {

namespace {
constexpr qreal nextCardPadding = 12;
constexpr qreal nextCardBarHeight = 34;
// Taller than the bar, so a meeting with a link makes the second row at least this high.
constexpr qreal nextCardJoinHeight = 44;

QString nextCardClock(const QDateTime &when)
{
    // The C locale fixes the form whatever the user's settings: 14:05 local time reads "2:05 PM".
    return QLocale::c().toString(when.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

// The fonts come from functions so that measuring and painting use the same ones. If they
// differed, the text would no longer fit the height the card asked for.
QFont nextCardTitleFont()
{
    return PanelPaint::font(14, QFont::DemiBold);
}
QFont nextCardCountFont()
{
    return PanelPaint::font(12, QFont::Medium);
}
QFont nextCardKickerFont()
{
    return PanelPaint::font(10.5, QFont::Bold, 0.6);
}
QFont nextCardSpanFont()
{
    return PanelPaint::font(11.5);
}
QFont nextCardJoinFont()
{
    return PanelPaint::font(13, QFont::DemiBold);
}
} // namespace

NextMeetingCard::NextMeetingCard(const DayEvent &e, const QDateTime &now, std::function<void()> close,
                                 QWidget *parent)
    : QWidget(parent), m_close(std::move(close))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh(e, now);
}

void NextMeetingCard::refresh(const DayEvent &e, const QDateTime &now)
{
    // The event and time are stored first, since the button's click, the height and the painting
    // read these members and not the arguments.
    m_e = e;
    m_now = now;
    if (!e.join) {
        if (m_join) {
            // It may be the sender of the click that led here: it goes later.
            m_join->hide();
            m_join->deleteLater();
            m_join = nullptr;
        }
    } else {
        const JoinLink link = *e.join;
        const QString word = joinWord(e, now);
        if (!m_join) {
            PressStyle::Look look;
            look.font = nextCardJoinFont();
            look.text = Theme::onAccent();
            look.fill = Theme::accent();
            look.minFrame = QSizeF(0, nextCardJoinHeight);
            look.padX = 16;
            m_join = new PressStyle(word, look, this);
            // The link of the meeting the card shows at the click.
            connect(m_join, &QAbstractButton::clicked, this, [this] { PanelActions::join(m_e, m_close); });
            // A child added to a widget that is already visible stays hidden until it is shown.
            // Before the card's first showing this isn't needed, as the button then appears with
            // it.
            if (isVisible()) m_join->show();
        }
        if (m_join->text() != word) m_join->setText(word);
        m_join->setToolTip(joinHelp(link));
        m_join->setAccessibleName(joinAccessibleName(e, link));
        // No layout manages the button, and "Rejoin" may need another width than "Join", so it is
        // placed again after each change of word.
        placeJoin();
    }
    // A longer title or a button that came or went can change the height, so the parent layout has
    // to ask for it again.
    updateGeometry();
    update();
}

QString NextMeetingCard::span(const DayEvent &e)
{
    QString text = nextCardClock(e.start) + QStringLiteral(" to ") + nextCardClock(e.end);
    // A link's name takes the place of the calendar's, and an empty one leaves out the separator
    // as well.
    const QString suffix = e.join ? e.join->name : e.calendarName;
    if (!suffix.isEmpty()) text += QStringLiteral(" · ") + suffix;
    return text;
}

qint64 NextMeetingCard::minutesUntil(const DayEvent &e, const QDateTime &now)
{
    return MeetingCountdown::minutesUntil(e.start, now);
}

QString NextMeetingCard::startsIn(qint64 mins)
{
    // Anything below 1 is raised to 1, so the text never says "In 0 min". From 60 on, hours are
    // split off: 65 gives 1 hr and 65 % 60 = 5 min, while 120 leaves no remainder and reads "In 2
    // hr".
    if (mins <= 59)
        return QStringLiteral("In ") + QString::number(std::max<qint64>(mins, 1)) + QStringLiteral(" min");
    if (mins % 60 != 0)
        return QStringLiteral("In ") + QString::number(mins / 60) + QStringLiteral(" hr ") +
               QString::number(mins % 60) + QStringLiteral(" min");
    return QStringLiteral("In ") + QString::number(mins / 60) + QStringLiteral(" hr");
}

QString NextMeetingCard::countdown(const DayEvent &e, const QDateTime &now)
{
    if (isLive(e, now)) {
        const qint64 left = MeetingCountdown::minutesUntil(e.end, now);
        return QStringLiteral("Under way · ") + QString::number(left) + QStringLiteral(" min left");
    }
    return startsIn(minutesUntil(e, now));
}

bool NextMeetingCard::urgent(const DayEvent &e, const QDateTime &now)
{
    // The minutes are rounded up, so the limit is exactly 15 minutes: 15 minutes and 1 second
    // counts as 16 and isn't urgent yet.
    return isLive(e, now) || minutesUntil(e, now) < 16;
}

QString NextMeetingCard::joinWord(const DayEvent &e, const QDateTime &now)
{
    // `e.join` is tested before it is dereferenced, so an event without a link simply gets "Join".
    const bool rejoin = isLive(e, now) && e.join && JoinOpener::joined(*e.join, e.start);
    return rejoin ? tr("Rejoin") : tr("Join");
}

QString NextMeetingCard::joinHelp(const JoinLink &link)
{
    return QStringLiteral("Join on ") + link.name;
}

QString NextMeetingCard::joinAccessibleName(const DayEvent &e, const JoinLink &link)
{
    return QStringLiteral("Join ") + e.title + QStringLiteral(" on ") + link.name;
}

qreal NextMeetingCard::textWidth(int width) const
{
    const qreal join = m_join ? m_join->sizeHint().width() + 6 : 0;
    // Subtracts both paddings, the bar (4), the gap after it (10), a spare 6 and the button with
    // its gap. At width 352 without a button that is 352 - 24 - 4 - 10 - 6 = 308; a button 70 wide
    // leaves 308 - 76 = 232. The floor of 40 keeps the width positive on a very narrow card.
    return std::max<qreal>(40, width - 2 * nextCardPadding - 4 - 10 - 6 - join);
}

int NextMeetingCard::heightForWidth(int width) const
{
    const QString title = m_e.title.isEmpty() ? tr("Untitled event") : m_e.title;
    // The title takes up to two lines at the width left beside the button, then come a gap of 2
    // and the countdown line.
    const qreal text = PanelPaint::linesHeight(title, nextCardTitleFont(), textWidth(width), 2) + 2 +
                       PanelPaint::lineHeight(nextCardCountFont());
    qreal row2 = std::max(nextCardBarHeight, text);
    if (m_join) row2 = std::max(row2, nextCardJoinHeight);
    const qreal row1 =
        std::max(PanelPaint::lineHeight(nextCardKickerFont()), PanelPaint::lineHeight(nextCardSpanFont()));
    // Rounded up, because cutting off a fraction would leave the rows slightly short of space.
    return int(std::ceil(2 * nextCardPadding + row1 + 6 + row2));
}

QSize NextMeetingCard::sizeHint() const
{
    return {352, heightForWidth(352)};
}

void NextMeetingCard::resizeEvent(QResizeEvent *)
{
    placeJoin();
}

void NextMeetingCard::placeJoin()
{
    if (!m_join) return;
    const qreal row1 =
        std::max(PanelPaint::lineHeight(nextCardKickerFont()), PanelPaint::lineHeight(nextCardSpanFont()));
    const qreal top = nextCardPadding + row1 + 6;
    // The second row takes all the height left, so the button stays centred in it even if the card
    // is given more than it asked for.
    const qreal row2 = height() - nextCardPadding - top;
    const QSize hint = m_join->sizeHint();
    m_join->setGeometry(int(width() - nextCardPadding - hint.width()), int(top + (row2 - hint.height()) / 2),
                        hint.width(), hint.height());
}

void NextMeetingCard::paintEvent(QPaintEvent *)
{
    const Theme::Scheme scheme(*this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    PanelPaint::nextMeetingCard(p, r);

    const bool live = isLive(m_e, m_now);
    const QFont kickerFont = nextCardKickerFont();
    const QString kicker = live ? tr("NOW") : tr("NEXT");
    const qreal row1 =
        std::max(PanelPaint::lineHeight(kickerFont), PanelPaint::lineHeight(nextCardSpanFont()));
    // One extra unit gives the kicker a little slack beyond its measured width.
    const qreal kickerWidth = PanelPaint::textWidth(kicker, kickerFont) + 1;
    PanelPaint::line(p, QRectF(nextCardPadding, nextCardPadding, kickerWidth, row1), kicker, kickerFont,
                     Theme::accentInk());
    const qreal spanX = nextCardPadding + kickerWidth + 6;
    PanelPaint::line(p, QRectF(spanX, nextCardPadding, width() - spanX - nextCardPadding - 4, row1),
                     span(m_e), nextCardSpanFont(), Theme::ink2());

    const qreal top = nextCardPadding + row1 + 6;
    const qreal row2 = height() - nextCardPadding - top;
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::hex(m_e.color, Theme::accent()));
    // The bar is centred in the row: when the row is 44 high, it starts (44 - 34) / 2 = 5 below
    // the top.
    p.drawRoundedRect(QRectF(nextCardPadding, top + (row2 - nextCardBarHeight) / 2, 4, nextCardBarHeight), 2,
                      2);

    const qreal textX = nextCardPadding + 4 + 10;
    // This is the width `heightForWidth` measured with, so the title wraps into the number of
    // lines the height was made for.
    const qreal tw = textWidth(width());
    const QString title = m_e.title.isEmpty() ? tr("Untitled event") : m_e.title;
    const qreal titleHeight = PanelPaint::linesHeight(title, nextCardTitleFont(), tw, 2);
    const qreal textHeight = titleHeight + 2 + PanelPaint::lineHeight(nextCardCountFont());
    const qreal textTop = top + (row2 - textHeight) / 2;
    PanelPaint::lines(p, QRectF(textX, textTop, tw, titleHeight), title, nextCardTitleFont(), Theme::ink(),
                      2);
    PanelPaint::line(
        p, QRectF(textX, textTop + titleHeight + 2, tw, PanelPaint::lineHeight(nextCardCountFont())),
        countdown(m_e, m_now), nextCardCountFont(), urgent(m_e, m_now) ? Theme::now() : Theme::ink2());
}

} // namespace tessel::menubar
