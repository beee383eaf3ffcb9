#include "menubar/panel/WeekStrip.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"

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
    const bool isToday = MonthGridModel::sameDay(day, m_now);
    const bool isPicked = MonthGridModel::sameDay(day, m_picked);
    const QStringList dayDots = tileDots(dots, day);
    const QString letter = QLocale().standaloneDayName(day.date().dayOfWeek(), QLocale::NarrowFormat);
    const QString number = QString::number(day.date().day());
    auto *button = new PanelButton(
        QSize(36, 48),
        [=](QPainter &p, const PanelButton &b) {
            const QRectF r = QRectF(b.rect());
            if (isToday)
                PanelPaint::roundRect(p, r, 10, Theme::todayFill());
            else if (isPicked)
                PanelPaint::roundRect(p, r, 10, Theme::card(), Theme::accent(), 1.5);
            else
                PanelPaint::roundRect(p, r, 10, Theme::card(), Theme::line(), 1);
            const QFont letterFont = PanelPaint::font(10, QFont::DemiBold);
            const QFont numberFont = PanelPaint::font(15, isToday ? QFont::Bold : QFont::DemiBold);
            const qreal lh = PanelPaint::lineHeight(letterFont);
            const qreal nh = PanelPaint::lineHeight(numberFont);
            const qreal top = (r.height() - (lh + 2 + nh + 2 + 4)) / 2;
            const QColor white(Qt::white);
            PanelPaint::line(p, QRectF(0, top, r.width(), lh), letter, letterFont,
                             isToday ? PanelPaint::withAlpha(white, 0.9) : Theme::ink2(), Qt::AlignCenter);
            PanelPaint::line(p, QRectF(0, top + lh + 2, r.width(), nh), number, numberFont,
                             isToday ? white : Theme::ink(), Qt::AlignCenter);
            const qreal total = dayDots.size() * 4 + std::max<qsizetype>(0, dayDots.size() - 1) * 2;
            qreal x = (r.width() - total) / 2;
            p.setPen(Qt::NoPen);
            for (const QString &dot : dayDots) {
                p.setBrush(isToday ? PanelPaint::withAlpha(white, 0.85) : Theme::hex(dot, Theme::accent()));
                p.drawEllipse(QRectF(x, top + lh + 2 + nh + 2, 4, 4));
                x += 6;
            }
        },
        [this, day] {
            Stats::record(QStringLiteral("panel.day"), QDateTime::currentDateTimeUtc());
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
