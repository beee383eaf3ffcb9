/*
 * Builds the header and the grid of day buttons once, and afterwards changes only what they show.
 * The constructor creates the widgets and ends in `refresh`, which turns the month, picked day,
 * dots and time into one look per cell. A cell button knows just its index, so painting reads
 * `m_looks` and a click reads `m_days` at that place. A click changes nothing in the card itself:
 * it calls the setters, and the result shows once `refresh` is called with the new values.
 */
#include "menubar/panel/MonthCard.h"

#include "kits/diagnostics/Stats.h"
#include "menubar/kit/FocusRing.h"
#include "menubar/kit/Theme.h"
#include "menubar/panel/DayCellPainter.h"
#include "menubar/panel/MonthGridModel.h"
#include "menubar/panel/PanelButton.h"
#include "menubar/panel/PanelPaint.h"
#include "menubar/panel/PanelSymbols.h"
#include "platform/Clock.h"
#include "platform/LocaleDates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace tessel::menubar {

namespace {
// The arrow buttons of the card's header.
PanelButton *monthCardArrow(const QString &symbol, const QString &label, std::function<void()> action,
                            QWidget *parent)
{
    // The symbol is captured by value, because the painter runs at later repaints, when this
    // function's arguments are gone.
    auto *button = new PanelButton(
        QSize(32, 32),
        [symbol](QPainter &p, const PanelButton &b) {
            PanelSymbols::draw(p, symbol, QRectF(b.rect()), 12, Theme::ink2());
        },
        std::move(action), parent);
    // The button draws only a picture, so this label is what a screen reader has to announce.
    button->setAccessibleName(label);
    return button;
}
} // namespace

MonthCard::MonthCard(const QDateTime &month, const QDateTime &picked, const PanelModel::Dots &dots,
                     const QDateTime &now, Setter setMonth, Setter setPicked, QWidget *parent)
    : QWidget(parent), m_month(month), m_picked(picked), m_now(now), m_setMonth(std::move(setMonth)),
      m_setPicked(std::move(setPicked))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *heading = new QLabel(title(month), this);
    m_heading = heading;
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(PanelPaint::font(13, QFont::DemiBold));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Theme::ink());
    heading->setPalette(palette);
    header->addWidget(heading);
    header->addStretch(1);
    m_previous = monthCardArrow(
        QStringLiteral("chevron.left"), tr("Previous month"),
        [this] {
            // At the end of the date range `step` gives an invalid time, and the click then leaves
            // the month as it is.
            const QDateTime to = step(m_month, -1);
            if (to.isValid()) m_setMonth(to);
        },
        this);
    header->addWidget(m_previous);
    const QString todayWord = tr("Today");
    const QFont todayFont = PanelPaint::font(12, QFont::Medium);
    // The width follows the translated word but never drops below 44: a word 33.2 wide gives 34 +
    // 8 = 42, so 44 is used, while one 50.3 wide gives 51 + 8 = 59.
    m_today = new PanelButton(
        QSize(std::max(44, int(std::ceil(PanelPaint::textWidth(todayWord, todayFont))) + 8), 32),
        [todayWord, todayFont](QPainter &p, const PanelButton &b) {
            PanelPaint::line(p, QRectF(b.rect()), todayWord, todayFont, Theme::accentInk(), Qt::AlignCenter);
        },
        [this] {
            m_setMonth(MonthGridModel::startOfMonth(m_now));
            m_setPicked(MonthGridModel::startOfDay(m_now));
        },
        this);
    m_today->setText(todayWord);
    header->addWidget(m_today);
    m_next = monthCardArrow(
        QStringLiteral("chevron.right"), tr("Next month"),
        [this] {
            const QDateTime to = step(m_month, 1);
            if (to.isValid()) m_setMonth(to);
        },
        this);
    header->addWidget(m_next);
    column->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(4);
    const QStringList names = weekdays();
    for (int c = 0; c < 7; ++c) {
        auto *name = new QLabel(names.value(c), this);
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignCenter);
        name->setFont(PanelPaint::font(10, QFont::DemiBold));
        QPalette weekdayPalette = name->palette();
        weekdayPalette.setColor(QPalette::WindowText, Theme::ink2());
        name->setPalette(weekdayPalette);
        name->setContentsMargins(0, 0, 0, 2);
        grid->addWidget(name, 0, c);
        grid->setColumnStretch(c, 1);
    }
    m_days = MonthGridModel::days(month);
    // One look per day has to exist before `refresh` runs, since it compares against
    // `m_looks.at(i)` without a range check. The default looks have no number, so the first
    // comparison differs for each cell and fills it.
    m_looks.resize(m_days.size());
    for (int i = 0; i < m_days.size(); ++i) {
        PanelButton *button = cell(i);
        // Row 0 holds the weekday letters, so the days start in row 1. Index 9 lands in row 1 + 9
        // / 7 = 2, column 9 % 7 = 2.
        grid->addWidget(button, 1 + i / 7, i % 7);
        m_cells.append(button);
    }
    column->addLayout(grid);
    // This comes last because it writes to the heading, the cells and the looks made above.
    refresh(month, picked, dots, now);
}

void MonthCard::refresh(const QDateTime &month, const QDateTime &picked, const PanelModel::Dots &dots,
                        const QDateTime &now)
{
    m_month = month;
    m_picked = picked;
    m_now = now;
    const QString heading = title(month);
    if (m_heading->text() != heading) m_heading->setText(heading);
    // Every month's grid has the same six weeks of cells: they stay and show their new days.
    m_days = MonthGridModel::days(month);
    // Both lengths bound the loop, as `days` leaves out a day that has no valid start and may
    // return fewer than there are buttons.
    for (int i = 0; i < m_cells.size() && i < m_days.size(); ++i) {
        const QDateTime &day = m_days.at(i);
        DayCellPainter::Cell look;
        look.number = QString::number(day.date().day());
        look.today = MonthGridModel::sameDay(day, m_now);
        look.picked = MonthGridModel::sameDay(day, m_picked);
        look.inMonth = MonthGridModel::sameMonth(day, m_month);
        // Today's cell gets no dots, even when it has events.
        look.dots = look.today ? QStringList() : PanelModel::dotsOn(dots, day);
        PanelButton *button = m_cells.at(i);
        if (button->text() != look.number) button->setText(look.number);
        const QString name = QLocale().toString(day.date(), QLocale::LongFormat);
        if (button->accessibleName() != name) button->setAccessibleName(name);
        // Only a cell whose look changed is repainted. The new look is stored first because the
        // button's painter takes it from `m_looks`.
        if (!(look == m_looks.at(i))) {
            m_looks[i] = look;
            button->update();
        }
    }
}

PanelButton *MonthCard::cell(int index)
{
    // Both callbacks look their day up by index at the time they run, which lets the same button
    // serve whichever month is shown. An index past the end gives an empty look to paint and an
    // invalid day to click.
    auto *button = new PanelButton(
        QSize(40, 32),
        [this, index](QPainter &p, const PanelButton &b) {
            DayCellPainter::paint(p, FocusRing::faceInside(b, QRectF(b.rect())), m_looks.value(index));
        },
        [this, index] {
            // The day the cell shows at the click.
            const QDateTime day = m_days.value(index);
            if (!day.isValid()) return;
            Stats::record(QStringLiteral("panel.day"), Clock::now().toUTC());
            // This is settled before the setters run, because they may lead to a `refresh` that
            // replaces `m_month`. `day` is a copy for the same reason.
            const bool inMonth = MonthGridModel::sameMonth(day, m_month);
            m_setPicked(MonthGridModel::startOfDay(day));
            // A muted day also turns the card to its own month: with March shown, a click on 1
            // April picks that day and then sets April.
            if (!inMonth) m_setMonth(MonthGridModel::startOfMonth(day));
        },
        this);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QString MonthCard::title(const QDateTime &month)
{
    return LocaleDates::formatSkeleton(month, QStringLiteral("MMMM yyyy"), QTimeZone::systemTimeZone(),
                                       QLocale());
}

QStringList MonthCard::weekdays()
{
    const QLocale locale;
    // Qt numbers weekdays from 1 to 7, so the sum is shifted to 0 ... 6 for the wrap and back
    // again. With Sunday (7) first, i = 0 gives 6 % 7 + 1 = 7 and i = 1 gives 7 % 7 + 1 = 1,
    // Monday.
    const int first = MonthGridModel::firstWeekday();
    QStringList out;
    for (int i = 0; i < 7; ++i)
        out.append(locale.standaloneDayName((first - 1 + i) % 7 + 1, QLocale::NarrowFormat));
    return out;
}

QDateTime MonthCard::step(const QDateTime &month, int months)
{
    // Counting from the first of the month avoids the clamping `addMonths` does for short months,
    // and years roll over by themselves: December plus 1 is January of the next year.
    const QDate date = MonthGridModel::startOfMonth(month).date().addMonths(months);
    if (!date.isValid()) return {};
    return MonthGridModel::startOfMonth(date.startOfDay());
}

} // namespace tessel::menubar
