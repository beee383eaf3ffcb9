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
        PanelPaint::line(p, QRectF(14, 0, std::max<qreal>(0, width() - w - 8 - 14), rowH),
                         m_e.title.isEmpty() ? DayAgenda::tr("Untitled event") : m_e.title,
                         PanelPaint::font(12.5, QFont::Medium), Theme::ink());
        p.fillRect(QRectF(0, rowH, width(), 1), Theme::line());
    }

private:
    DayEvent m_e;
};
} // namespace

DayAgenda::DayAgenda(const QDateTime &picked, const PanelModel::DayLists &lists, const QDateTime &now,
                     std::function<void()> close, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const bool isToday = MonthGridModel::sameDay(picked, now);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new PanelDayHeader(PanelModel::dayTitle(picked, now),
                           isToday ? calendar::TesselCalendarPrefs::weatherToday() : std::nullopt, 16, this));

    auto *card = new PanelCardBox(this);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    for (int i = 0; i < std::min<qsizetype>(PanelModel::agendaAllDayRows, lists.allDay.size()); ++i) {
        rows->addWidget(new DayAgendaAllDay(lists.allDay.at(i), card));
        m_allDayTitles.append(lists.allDay.at(i).title);
    }
    const QList<DayEvent> shown = lists.timed.mid(0, PanelModel::agendaRows);
    const int more = int(lists.timed.size() - shown.size());
    if (shown.isEmpty()) {
        m_empty = isToday ? tr("Nothing else today.") : tr("Nothing on the calendar.");
        auto *label = new QLabel(m_empty, card);
        label->setTextFormat(Qt::PlainText);
        label->setFont(PanelPaint::font(12.5));
        label->setContentsMargins(0, 9, 0, 9);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Theme::ink2());
        label->setPalette(palette);
        rows->addWidget(label);
    } else {
        for (int i = 0; i < shown.size(); ++i) {
            const DayEvent e = shown.at(i);
            auto *row = new EventRow(
                e, i == shown.size() - 1 && more == 0, true, false, false,
                [e, close] { PanelActions::openInTessel(e, close); }, card);
            row->setNow(now);
            // The panel's Join sequence: record, close the panel, then open what the join rule allows.
            if (QAbstractButton *join = row->joinButton(); join && e.join) {
                QObject::disconnect(join, &QAbstractButton::clicked, nullptr, nullptr);
                const JoinLink link = *e.join;
                connect(join, &QAbstractButton::clicked, this,
                        [link, close] { PanelActions::join(link, close); });
            }
            rows->addWidget(row);
            m_rows.append(row);
        }
    }
    if (more > 0) {
        const QString text = moreText(more);
        m_more = new PanelButton(
            QSize(328, 32),
            [text](QPainter &p, const PanelButton &b) {
                PanelPaint::line(p, QRectF(b.rect()), text, PanelPaint::font(11.5), Theme::accentInk());
            },
            [close] {
                if (close) close();
                PanelActions::openCalendar();
            },
            card);
        m_more->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_more->setText(text);
        rows->addWidget(m_more);
    }
    column->addWidget(card);
}

QString DayAgenda::moreText(int more)
{
    return tr("%1 more in Tessel Calendar").arg(more);
}

} // namespace tessel::menubar
