/*
 * Shows one day as a header above a card of rows, and updates that card in place. refresh()
 * empties the card's layout without deleting the widgets, then puts back all-day rows, timed rows,
 * the empty-day sentence and the button for the rest in that order, reusing what it can and
 * retiring what is left over. The constructor builds the frame and fills it through the same
 * refresh(). Timed rows pass through wire() at each refresh, so kept and new rows end up with the
 * same click handlers.
 */
#include "menubar/panel/DayAgenda.h"

#include "calendar/shell/TesselCalendarPrefs.h"
#include "menubar/kit/EventRow.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/PanelActions.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelCardBox.h"
#include "menubar/panel/PanelDayHeader.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::menubar {

namespace {
// One all-day row with its rule below.
class DayAgendaAllDay : public QWidget
{
public:
    DayAgendaAllDay(DayEvent e, QWidget *parent) : QWidget(parent), m_e(std::move(e))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setEvent(const DayEvent &e)
    {
        // An unchanged event costs no repaint.
        if (e == m_e) return;
        m_e = e;
        update();
    }
    // 7 above and below a mark 18 high, plus 1 for the rule, makes 33.
    QSize sizeHint() const override { return {328, 7 + 18 + 7 + 1}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme::Scheme scheme(*this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal rowH = height() - 1;
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::hex(m_e.color, Theme::accent()));
        p.drawRoundedRect(QRectF(0, (rowH - 18) / 2, 4, 18), 2, 2);
        const QFont allDayFont = PanelPaint::font(11.5);
        const QString allDay = DayAgenda::tr("All day");
        const qreal w = PanelPaint::textWidth(allDay, allDayFont) + 1;
        PanelPaint::line(p, QRectF(width() - w, 0, w, rowH), allDay, allDayFont, Theme::ink2());
        // The title gets what the label leaves: at a width of 328 with w at 51, it starts at 14
        // and has 328 - 51 - 8 - 14 = 255. In a very narrow row the width is held at 0 instead of
        // going negative.
        PanelPaint::line(p, QRectF(14, 0, std::max<qreal>(0, width() - w - 8 - 14), rowH),
                         m_e.title.isEmpty() ? DayAgenda::tr("Untitled event") : m_e.title,
                         PanelPaint::font(12.5, QFont::Medium), Theme::ink());
        p.fillRect(QRectF(0, rowH, width(), 1), Theme::line());
    }

private:
    DayEvent m_e;
};

// Hides a widget of the card and lets it go once the event that led here (perhaps its own click) ends.
void dayAgendaRetire(QWidget *w)
{
    // Null is accepted, so callers need not check whether the widget was ever made.
    if (!w) return;
    w->hide();
    w->deleteLater();
}
} // namespace

DayAgenda::DayAgenda(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now,
                     std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = new PanelDayHeader(QString(), std::nullopt, 16, this);
    column->addWidget(m_header);
    m_card = new PanelCardBox(this);
    auto *rows = new QVBoxLayout(m_card);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    column->addWidget(m_card);
    // Uses the header, the card and the card's layout, so it comes last.
    refresh(picked, lists, now);
}

// Earlier connections on clicked are dropped first, including any the row made itself; without
// that, each refresh would add another handler and one click would act several times. The row is
// the context, so the connections end with it, and close is copied so that the handlers do not
// reach into this view.
void DayAgenda::wire(EventRow *row)
{
    const std::function<void()> close = m_close;
    if (QAbstractButton *open = row->openButton()) {
        QObject::disconnect(open, &QAbstractButton::clicked, nullptr, nullptr);
        connect(open, &QAbstractButton::clicked, row,
                [row, close] { PanelActions::openInTessel(row->event(), close); });
    }
    // The panel's Join sequence: record, close the panel, then open what the join rule allows.
    if (QAbstractButton *join = row->joinButton()) {
        QObject::disconnect(join, &QAbstractButton::clicked, nullptr, nullptr);
        connect(join, &QAbstractButton::clicked, row,
                [row, close] { PanelActions::join(row->event(), close); });
    }
}

void DayAgenda::refresh(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now)
{
    const bool isToday = MonthGridModel::sameDay(picked, now);
    m_header->set(PanelModel::dayTitle(picked, now),
                  isToday ? calendar::TesselCalendarPrefs::weatherToday() : std::nullopt);
    auto *rows = static_cast<QVBoxLayout *>(m_card->layout());
    // Everything leaves the card's column and comes back in the new order; what stays is not hidden.
    while (QLayoutItem *item = rows->takeAt(0))
        delete item;
    // A child added to a card already on screen stays hidden until shown; in a card not yet
    // visible, it appears together with the card.
    const auto place = [this, rows](QWidget *w) {
        rows->addWidget(w);
        if (m_card->isVisible() && !w->isVisible()) w->show();
    };

    const QList<DayEvent> allDay = lists.allDay.mid(0, PanelModel::agendaAllDayRows);
    m_allDayTitles.clear();
    // All-day rows are matched by position, not by id: they have no buttons, so a row can take
    // over another event. The surplus goes from the end.
    while (m_allDayRows.size() > allDay.size())
        dayAgendaRetire(m_allDayRows.takeLast());
    for (int i = 0; i < allDay.size(); ++i) {
        if (i < m_allDayRows.size())
            static_cast<DayAgendaAllDay *>(m_allDayRows.at(i))->setEvent(allDay.at(i));
        else
            m_allDayRows.append(new DayAgendaAllDay(allDay.at(i), m_card));
        place(m_allDayRows.at(i));
        m_allDayTitles.append(allDay.at(i).title);
    }

    const QList<DayEvent> shown = lists.timed.mid(0, PanelModel::agendaRows);
    const int more = int(lists.timed.size() - shown.size());
    QList<EventRow *> kept;
    for (int i = 0; i < shown.size(); ++i) {
        const DayEvent &e = shown.at(i);
        // False for every row when the button for the rest follows: with eight timed events and
        // six shown, more is 2.
        const bool last = i == shown.size() - 1 && more == 0;
        EventRow *row = nullptr;
        // Matching by id lets an event that moved in the list keep its widget. The kept test stops
        // two events with the same id from sharing one row: the second takes another old row or
        // gets a new one.
        for (EventRow *old : std::as_const(m_rows))
            if (old && !kept.contains(old) && old->event().id == e.id) row = old;
        if (row) {
            row->setEvent(e, last);
        } else {
            const std::function<void()> close = m_close;
            row = new EventRow(
                e, last, true, false, false, [e, close] { PanelActions::openInTessel(e, close); }, m_card);
        }
        row->setNow(now);
        wire(row);
        place(row);
        kept.append(row);
    }
    // m_rows still holds the previous rows here, so it may be replaced only after those without an
    // event are retired.
    for (EventRow *old : std::as_const(m_rows))
        if (!kept.contains(old)) dayAgendaRetire(old);
    m_rows = kept;

    // Timed events alone decide this, so the sentence can stand below all-day rows.
    if (shown.isEmpty()) {
        m_empty = isToday ? tr("Nothing else today.") : tr("Nothing on the calendar.");
        auto *label = static_cast<QLabel *>(m_emptyLabel);
        if (!label) {
            label = new QLabel(m_card);
            label->setTextFormat(Qt::PlainText);
            label->setFont(PanelPaint::font(12.5));
            label->setContentsMargins(0, 9, 0, 9);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Theme::ink2());
            label->setPalette(palette);
            m_emptyLabel = label;
        }
        label->setText(m_empty);
        place(label);
    } else {
        m_empty.clear();
        dayAgendaRetire(m_emptyLabel);
        m_emptyLabel = nullptr;
    }

    if (more > 0) {
        m_moreText = moreText(more);
        if (!m_more) {
            const std::function<void()> close = m_close;
            // The painter reads m_moreText at each paint, so a kept button shows a new count
            // without being rebuilt.
            m_more = new PanelButton(
                QSize(328, 32),
                [this](QPainter &p, const PanelButton &b) {
                    PanelPaint::line(p, QRectF(b.rect()), m_moreText, PanelPaint::font(11.5),
                                     Theme::accentInk());
                },
                [close] {
                    if (close) close();
                    PanelActions::openCalendar();
                },
                m_card);
            m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        m_more->setText(m_moreText);
        // What is painted comes from m_moreText, not from the button's own text, so the repaint is
        // asked for here.
        m_more->update();
        place(m_more);
    } else {
        dayAgendaRetire(m_more);
        m_more = nullptr;
    }
    // The height may have changed with the rows, and the vertical policy is Fixed, so the parent's
    // layout has to ask for the size hint again.
    updateGeometry();
}

QString DayAgenda::moreText(int more)
{
    return tr("%1 more in Tessel Calendar").arg(more);
}

} // namespace tessel::menubar
