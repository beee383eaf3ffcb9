#include "menubar/panel/WeekStrip.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/DayCellPainter.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelSymbols.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>

namespace tessel::menubar {

WeekStrip::WeekStrip(const QDateTime &picked, const PanelModel::Dots &dots, const QDateTime &now,
                     Setter setPicked, Setter setMonth, QWidget *parent)
    : QWidget(parent), m_picked(picked), m_now(now), m_setPicked(std::move(setPicked)),
      m_setMonth(std::move(setMonth))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_previous = step(QStringLiteral("chevron.left"), tr("Previous week"), -7);
    row->addWidget(m_previous);
    m_days = MonthGridModel::weekOf(picked);
    for (const QDateTime &day : m_days) {
        PanelButton *tile = cell(day, dots);
        row->addWidget(tile, 1);
        m_cells.append(tile);
    }
    m_next = step(QStringLiteral("chevron.right"), tr("Next week"), 7);
    row->addWidget(m_next);
}

QStringList WeekStrip::tileDots(const PanelModel::Dots &dots, const QDateTime &day)
{
    return PanelModel::dotsOn(dots, day).mid(0, 3);
}

PanelButton *WeekStrip::step(const QString &symbol, const QString &label, int days)
{
    auto *button = new PanelButton(
        QSize(22, 48),
        [symbol](QPainter &p, const PanelButton &b) {
            PanelSymbols::draw(p, symbol, QRectF(b.rect()), 12, Theme::ink2());
        },
        [this, days] {
            const QDateTime to = MonthGridModel::addDays(m_picked, days);
            if (!to.isValid()) return;
            m_setPicked(to);
            m_setMonth(MonthGridModel::startOfMonth(to));
        },
        this);
    button->setAccessibleName(label);
    return button;
}

PanelButton *WeekStrip::cell(const QDateTime &day, const PanelModel::Dots &dots)
{
    DayCellPainter::Cell look;
    look.shape = DayCellPainter::Shape::weekTile;
    look.letter = QLocale().standaloneDayName(day.date().dayOfWeek(), QLocale::NarrowFormat);
    look.number = QString::number(day.date().day());
    look.today = MonthGridModel::sameDay(day, m_now);
    look.picked = MonthGridModel::sameDay(day, m_picked);
    look.dots = tileDots(dots, day);
    const QString number = look.number;
    auto *button = new PanelButton(
        QSize(36, 48),
        [look](QPainter &p, const PanelButton &b) { DayCellPainter::paint(p, QRectF(b.rect()), look); },
        [this, day] {
            Stats::record(QStringLiteral("panel.day"), Clock::now().toUTC());
            m_setPicked(MonthGridModel::startOfDay(day));
            m_setMonth(MonthGridModel::startOfMonth(day));
        },
        this);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setText(number);
    button->setAccessibleName(QLocale().toString(day.date(), QLocale::LongFormat));
    return button;
}

} // namespace tessel::menubar
