/*
 * Shows the home view's state as a row of title, offline mark, invitations button and today
 * button, and turns their clicks into changes of that state. The children keep no link to each
 * other: a click only calls HomeState, and the state's and stores' signals bring the result back
 * through follow, which sets the texts and the visibility. The title's text is built in two runs,
 * so that the month and the year can take different colours. The painted buttons share one focus
 * ring and one handling of Return.
 */
#include "calendar/home/PortraitHeader.h"

#include "calendar/home/HomeState.h"
#include "calendar/invites/InviteStore.h"
#include "calendar/look/FixedDigits.h"
#include "calendar/look/Format.h"
#include "calendar/look/SymbolImage.h"
#include "calendar/look/TesselType.h"
#include "calendar/look/Theme.h"
#include "calendar/store/CalendarStore.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tessel::calendar {

namespace {

constexpr qreal headerRingWidth = 2;
// The ring's gap from a face that reaches the ring's place in a colour like the accent's.
constexpr qreal headerRingGap = 2;
// Added to the title's text width, so the focus ring's end stands clear of the last digit.
constexpr qreal headerTitleRingPad = 6;

QFont headerTitleFont()
{
    return Theme::display(PortraitHeader::titleSize, Theme::TextStyle::largeTitle);
}

// The keyboard's ring: a 2-point line in the accent just inside `shape`, while `button` has the focus.
void paintHeaderRing(QPainter &painter, const QWidget &button, const QRectF &shape, qreal radius)
{
    if (!button.hasFocus()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::accent().resolve(button.palette()), headerRingWidth));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width on each side keeps the whole 2-point line inside the shape.
    const QRectF ring = shape.adjusted(1, 1, -1, -1);
    // For a 44 by 44 button with radius 22, the inset ring is 42 across and its radius is held to
    // 21, a full circle.
    const qreal r = std::min(radius, std::min(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

// Return and Enter press a header button as Space does.
bool headerReturn(QAbstractButton &button, const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
    // Going through click() emits the same clicked signal as the mouse, so the header's
    // connections serve both.
    button.click();
    return true;
}

// The title: two runs on one line, shrinking to 0.7 of its size before it is cut.
class HeaderTitle : public QAbstractButton
{
public:
    explicit HeaderTitle(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("HeaderTitle"));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    void setRuns(const QString &first, const QString &second)
    {
        m_first = first;
        m_second = second;
        // The two runs are joined for assistive technology, which reads one title.
        setAccessibleName(first + second);
        update();
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        return {QFontMetrics(headerTitleFont()).horizontalAdvance(m_first + m_second),
                QFontMetrics(headerTitleFont()).height()};
    }
    // A minimum width of zero lets the row squeeze the title below its text's width; paintEvent
    // then shrinks and cuts it.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other keys go on to the base class, which keeps Space working and lets the rest travel
        // to the parent.
        if (!headerReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font = headerTitleFont();
        const qreal full = QFontMetricsF(font).horizontalAdvance(m_first + m_second);
        // Text 400 wide in a width of 300 takes a 36-pixel font to 27; in 200 the ratio 0.5 is
        // held at 0.7, giving 25. The test also keeps the division away from an empty text, whose
        // width is zero.
        if (full > width())
            font.setPixelSize(std::max(1, int(font.pixelSize() * std::max(0.7, width() / full))));
        const QFontMetricsF metrics(font);
        QString first = m_first;
        QString second = m_second;
        if (metrics.horizontalAdvance(first + second) > width()) {
            // The joined text is cut once and then split again at the first run's length.
            // "September 2026" cut to "September 2…" keeps its month whole and leaves " 2…" for
            // the second run; cut to "Sept…" it all falls in the first run and the second is
            // empty.
            const QString cut = metrics.elidedText(first + second, Qt::ElideRight, width());
            first = cut.left(std::min(first.size(), cut.size()));
            second = cut.mid(first.size());
        }
        painter.setFont(font);
        // Centres the line's ascent and descent in the height: 44 high with ascent 30 and descent
        // 10 puts the baseline at 32, with 2 points free above and below.
        const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
        painter.setPen(Theme::ink().resolve(palette()));
        painter.drawText(QPointF(0, baseline), first);
        painter.setPen(Theme::accent().resolve(palette()));
        painter.drawText(QPointF(metrics.horizontalAdvance(first), baseline), second);
        // The button stretches across the free row, so the ring follows the drawn text instead, up
        // to the widget's edge.
        const qreal runs = metrics.horizontalAdvance(first + second) + headerTitleRingPad;
        paintHeaderRing(painter, *this, QRectF(0, 0, std::min<qreal>(runs, width()), height()),
                        height() / 4.0);
    }

private:
    QString m_first;
    QString m_second;
};

// "Offline" with its symbol, in the caption font and the muted colour.
class OfflineMark : public QWidget
{
public:
    explicit OfflineMark(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("OfflineMark"));
        setAccessibleName(QStringLiteral("Offline: showing the events this computer has saved"));
        setFixedSize(sizeHint());
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        // The symbol takes a square as wide as the font is high, then come 4 points and the word;
        // paintEvent uses the same offsets, so change both together.
        return {m.height() + 4 + m.horizontalAdvance(QStringLiteral("Offline")), PortraitHeader::buttonFrame};
    }
    // Hides QWidget::font(), so that measuring and painting use this caption font and not the
    // widget's own.
    [[nodiscard]] static QFont font() { return Theme::font(Theme::TextStyle::caption, QFont::DemiBold); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor muted = Theme::muted().resolve(palette());
        const QFontMetrics m(font());
        SymbolImage::draw(painter, QStringLiteral("wifi.slash"), QRectF(0, 0, m.height(), height()),
                          m.height(), muted);
        painter.setFont(font());
        painter.setPen(muted);
        painter.drawText(QRect(m.height() + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("Offline"));
    }
};

// The invitations button: the tray (or a warning) with the count on a badge at its corner.
class InvitesButton : public QAbstractButton
{
public:
    InvitesButton(HomeState &state, QWidget *parent) : QAbstractButton(parent), m_state(state)
    {
        setObjectName(QStringLiteral("InvitesButton"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(PortraitHeader::buttonFrame, PortraitHeader::buttonFrame);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!headerReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool warn = !m_state.invites().problems().isEmpty();
        SymbolImage::draw(
            painter, warn ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("tray.full"),
            QRectF(rect()), 17, (warn ? Theme::now() : Theme::accent()).resolve(palette()));
        // Zero needs no case here, since follow hides the button while the count is below 1.
        const QString count = QString::number(m_state.invites().badge());
        QFont font = Theme::font(Theme::TextStyle::caption2, QFont::Bold);
        const qreal w = std::max<qreal>(18, FixedDigits::width(count, font) + 10);
        const QRectF badge(width() - w + 2 + 2, -2 + 2, w, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::now().resolve(palette()));
        painter.drawRoundedRect(badge.adjusted(0, 0, -2, 0), 9, 9);
        painter.setPen(Theme::onAccent().resolve(palette()));
        FixedDigits::draw(painter, count, badge.adjusted(0, 0, -2, 0), font, Qt::AlignCenter);
        paintHeaderRing(painter, *this, QRectF(rect()), height() / 2.0);
    }

private:
    HomeState &m_state;
};

// Today's day of the month on a disc of the today colour; only the disc takes the click.
class HeaderToday : public QAbstractButton
{
public:
    explicit HeaderToday(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("HeaderToday"));
        setAccessibleName(QStringLiteral("Go to today"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(PortraitHeader::buttonFrame, PortraitHeader::buttonFrame);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!headerReturn(*this, *event)) QAbstractButton::keyPressEvent(event);
    }
    bool hitButton(const QPoint &pos) const override
    {
        // Distances are squared from the centre at 22, 22 against a radius of 20. A press at 22, 3
        // is 19 away and counts; one at 2, 2 gives 800 against 400 and misses. Keyboard presses go
        // through click() and skip this test.
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        const qreal r = PortraitHeader::todayDisc / 2.0;
        return d.x() * d.x() + d.y() * d.y() <= r * r;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disc is near the accent's colour and fills to the ring's place: while the ring shows, the
        // disc draws inside it, apart by a gap.
        const qreal inset = hasFocus() ? headerRingWidth + headerRingGap
                                       : (PortraitHeader::buttonFrame - PortraitHeader::todayDisc) / 2.0;
        // With the focus the inset is 2 + 2, leaving a disc 36 across; without it the inset is 2
        // and the disc has its full 40.
        const QRectF disc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::today().resolve(palette()));
        painter.drawEllipse(disc);
        painter.setPen(Qt::white);
        const QFont font = TesselType::apply(TesselType::Design::rounded,
                                             Theme::font(Theme::TextStyle::headline, QFont::Bold));
        // The day is read from the clock at each paint and stored nowhere, so a repaint is enough
        // to renew it.
        FixedDigits::draw(painter, QString::number(Clock::now().date().day()), disc, font, Qt::AlignCenter);
        paintHeaderRing(painter, *this, QRectF(rect()), height() / 2.0);
    }
};

} // namespace

PortraitHeader::PortraitHeader(HomeState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("PortraitHeader"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, topPadding, sidePadding, 0);
    auto *title = new HeaderTitle(this);
    m_title = title;
    // Only the title has a stretch factor, so it takes the space left when the marks after it are
    // hidden.
    row->addWidget(title, 1);
    row->addSpacing(8);
    m_offline = new OfflineMark(this);
    row->addWidget(m_offline);
    m_invites = new InvitesButton(state, this);
    row->addWidget(m_invites);
    m_today = new HeaderToday(this);
    row->addWidget(m_today);

    // The handlers hold this bare pointer, so the state must outlive the header. The header is
    // their context object, so they go when it does.
    HomeState *s = &m_state;
    // Clearing the grid's month makes titleMonth fall back to the focused day.
    connect(m_title, &QAbstractButton::clicked, this, [s] { s->setGridMonth(std::nullopt); });
    connect(m_invites, &QAbstractButton::clicked, this,
            [s] { s->setSheet(HomeState::Sheet::notifications); });
    connect(m_today, &QAbstractButton::clicked, this, [s] { s->goToday(true); });

    // The braced list deduces a single type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&HomeState::focusChanged, &HomeState::gridMonthChanged, &HomeState::modeChanged})
        connect(&state, signal, this, &PortraitHeader::follow);
    connect(&state.store(), &CalendarStore::offlineChanged, this, &PortraitHeader::follow);
    connect(&state.invites(), &InviteStore::invitesChanged, this, &PortraitHeader::follow);
    connect(&state.invites(), &InviteStore::problemsChanged, this, &PortraitHeader::follow);
    // Signals report later changes only; this call fills the row for the first time.
    follow();
}

QString PortraitHeader::yearSpan(const QDate &today)
{
    // Eleven months on is the twelfth month of the span. From March 2026 that is February 2027,
    // giving "2026 to 2027"; from January 2026 it is December, giving "2026" alone.
    const QDate last = today.addMonths(11);
    if (last.year() == today.year()) return Format::year(today);
    return Format::year(today) + QStringLiteral(" to ") + Format::year(last);
}

QDateTime PortraitHeader::titleMonth() const
{
    // The day strip shows the focused day's days: a month paged in the month grid before is not shown.
    if (m_state.mode() == QLatin1String(HomeState::stripMode)) return m_state.focus();
    // Without a month paged to in the grid, the focused day names the title.
    return m_state.gridMonth().value_or(m_state.focus());
}

QString PortraitHeader::firstRun() const
{
    // An empty first run leaves the whole span of years to the second, and so to the accent
    // colour.
    if (m_state.mode() == QLatin1String(HomeState::yearMode)) return {};
    return Format::month(titleMonth().date());
}

QString PortraitHeader::secondRun() const
{
    if (m_state.mode() == QLatin1String(HomeState::yearMode)) return yearSpan(Clock::now().date());
    // The space is part of this run, so the runs join without a separator and the year view's span
    // starts flush.
    return QStringLiteral(" ") + Format::year(titleMonth().date());
}

QString PortraitHeader::titleText() const
{
    return firstRun() + secondRun();
}

void PortraitHeader::follow()
{
    // The cast holds because the constructor stores a HeaderTitle here; the member has the base
    // type since that class is local to this source.
    static_cast<HeaderTitle *>(m_title)->setRuns(firstRun(), secondRun());
    m_offline->setVisible(m_state.store().offline());
    const int badge = m_state.invites().badge();
    m_invites->setVisible(badge >= 1);
    m_invites->setAccessibleName(QStringLiteral("Notifications, %1 waiting").arg(badge));
    // The count and the warning are read from the store while painting, so a change in either
    // needs a repaint even when the visibility stays the same.
    m_invites->update();
    m_today->update();
    updateGeometry();
}

QSize PortraitHeader::sizeHint() const
{
    // The width comes from the layout. The height allows for a full button frame: a title 40 high
    // gives 8 + 44 = 52, one 50 high gives 58.
    return {QWidget::sizeHint().width(), topPadding + std::max(buttonFrame, m_title->sizeHint().height())};
}

} // namespace tessel::calendar
