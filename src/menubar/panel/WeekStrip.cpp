/*
 * Lays out a previous arrow, one tile for each day of the picked day's week and a next arrow, and
 * turns clicks into calls of the two setters it was given. The painter and click handler of a tile
 * look up m_looks and m_days by index when they run, so refresh only replaces those entries and
 * updates the tiles whose look changed. A click changes no member here: the new day goes out
 * through the setters, and the strip shows it once refresh is called with it.
 */
#include "menubar/panel/WeekStrip.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/FocusRing.h"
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
    // One look per tile has to exist before the first refresh, which reads and writes m_looks by
    // index.
    m_looks.resize(m_days.size());
    for (int i = 0; i < m_days.size(); ++i) {
        PanelButton *tile = cell(i);
        row->addWidget(tile, 1);
        m_cells.append(tile);
    }
    m_next = step(QStringLiteral("chevron.right"), tr("Next week"), 7);
    row->addWidget(m_next);
    // The tiles are built blank; their numbers, accessible names and looks first come from this
    // call.
    refresh(picked, dots, now);
}

void WeekStrip::refresh(const QDateTime &picked, const PanelModel::Dots &dots, const QDateTime &now)
{
    m_picked = picked;
    m_now = now;
    // Every week has seven tiles: they stay and show their new days.
    m_days = MonthGridModel::weekOf(picked);
    for (int i = 0; i < m_cells.size() && i < m_days.size(); ++i) {
        const QDateTime &day = m_days.at(i);
        DayCellPainter::Cell look;
        look.shape = DayCellPainter::Shape::weekTile;
        look.letter = QLocale().standaloneDayName(day.date().dayOfWeek(), QLocale::NarrowFormat);
        look.number = QString::number(day.date().day());
        look.today = MonthGridModel::sameDay(day, m_now);
        look.picked = MonthGridModel::sameDay(day, m_picked);
        look.dots = tileDots(dots, day);
        PanelButton *tile = m_cells.at(i);
        if (tile->text() != look.number) tile->setText(look.number);
        const QString name = QLocale().toString(day.date(), QLocale::LongFormat);
        if (tile->accessibleName() != name) tile->setAccessibleName(name);
        // Moving the pick from the 4th to the 5th of the same week changes two looks, so only
        // those two tiles are updated here.
        if (!(look == m_looks.at(i))) {
            m_looks[i] = look;
            tile->update();
        }
    }
}

QStringList WeekStrip::tileDots(const PanelModel::Dots &dots, const QDateTime &day)
{
    // mid() also takes a shorter list: a day with two dots gives both, one with none an empty
    // list.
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
            // Counted from m_picked as it stands at the click, so the weekday is kept.
            const QDateTime to = MonthGridModel::addDays(m_picked, days);
            if (!to.isValid()) return;
            m_setPicked(to);
            // A step from 29 January to 5 February moves the panel's month along to February.
            m_setMonth(MonthGridModel::startOfMonth(to));
        },
        this);
    button->setAccessibleName(label);
    return button;
}

PanelButton *WeekStrip::cell(int index)
{
    auto *button = new PanelButton(
        QSize(36, 48),
        [this, index](QPainter &p, const PanelButton &b) {
            // value() gives a default look for an index outside the list instead of failing.
            DayCellPainter::paint(p, FocusRing::faceInside(b, QRectF(b.rect())), m_looks.value(index));
        },
        [this, index] {
            // The day the tile shows at the click.
            const QDateTime day = m_days.value(index);
            // An index outside m_days gives an invalid date, and the click then does nothing.
            if (!day.isValid()) return;
            Stats::record(QStringLiteral("panel.day"), Clock::now().toUTC());
            m_setPicked(MonthGridModel::startOfDay(day));
            m_setMonth(MonthGridModel::startOfMonth(day));
        },
        this);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace tessel::menubar
