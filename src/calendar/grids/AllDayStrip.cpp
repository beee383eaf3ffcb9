/*
 * Turns per-day lists of all-day occurrences into child widgets: bars for the rows shown, and
 * menus for what is left over. Each call to setDays computes a fresh plan, then matches it against
 * the widgets already there, moving those that still fit, creating the missing ones and deleting
 * the rest. The plan and the gutter are kept because painting needs them later. The strip itself
 * draws only the bottom line and the "all-day" caption; bars and menus are children laid over it.
 */
#include "calendar/grids/AllDayStrip.h"

#include "calendar/grids/AllDayBar.h"
#include "calendar/grids/GridAccessible.h"
#include "calendar/grids/GridText.h"
#include "calendar/look/Theme.h"
#include "calendar/menus/TesselMenu.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace tessel::calendar {

namespace {
// The "+n more" label of an overflow menu.
QWidget *allDayMoreLabel(int count)
{
    auto *label = new QLabel(QStringLiteral("+") + QString::number(count) + QStringLiteral(" more"));
    label->setFont(GridText::font(Theme::TextStyle::caption2, QFont::DemiBold));
    label->setContentsMargins(6, 0, 0, 0);
    label->setFixedHeight(int(AllDayLayout::overflowLabelHeight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::accentInk().resolve());
    label->setPalette(p);
    return label;
}
} // namespace

AllDayStrip::AllDayStrip(QWidget *parent) : QWidget(parent) {}

// Reads the child list instead of a separate one, so a deleted bar drops out by itself. The order
// is that of the children, not of the plan's segments.
QList<AllDayBar *> AllDayStrip::bars() const
{
    return findChildren<AllDayBar *>(Qt::FindDirectChildrenOnly);
}

TesselMenu *AllDayStrip::overflow(int day) const
{
    return m_menus.value(day);
}

void AllDayStrip::setDays(const QList<QDate> &dates, const QList<QList<Occurrence>> &days, double columnWidth,
                          double gutter, int windowFrom, int windowTo, const QString &eventStyle,
                          std::function<void(const Occurrence &)> onOpen)
{
    m_gutter = gutter;
    const int count = int(days.size());
    m_plan = AllDayLayout::plan(AllDayLayout::allDaySegments(days, count), count);
    // Left edge of a day column: with a gutter of 50 and columns 100 wide, day 2 starts at 250.
    const auto columnX = [&](qint64 i) { return gutter + columnWidth * double(i); };
    // Bars that stay (the same event, look and length) are only moved: a page's move keeps them.
    QMultiHash<QString, AllDayBar *> old;
    for (AllDayBar *bar : bars())
        old.insert(bar->occurrence().id, bar);
    for (const AllDayLayout::AllDaySegment &s : m_plan.shown) {
        const Occurrence o = s.o;
        const double x = columnX(s.first) + AllDayLayout::barInsetX;
        // The 4 is barInsetX on both sides: days 2 to 4 in columns 100 wide give 3 × 100 - 4 =
        // 296.
        const double w = columnWidth * double(s.last - s.first + 1) - 4;
        // Row 2 stands at 24 × 2 + 4 = 52. The width is held at 0 or more, as a very narrow column
        // would make it negative.
        const QRect frame(int(std::lround(x)),
                          int(AllDayLayout::rowPitch * double(s.row) + AllDayLayout::barInsetY),
                          std::max(0, int(std::lround(w))), int(AllDayLayout::barHeight));
        AllDayBar *bar = nullptr;
        // Several bars can share an id, so each is compared in full. `values` returns a list of
        // its own, which lets the match be removed from `old` inside the loop; once removed, it
        // can't serve a second segment or be deleted below.
        for (AllDayBar *candidate : old.values(o.id)) {
            if (candidate->occurrence() == o && candidate->style() == eventStyle) {
                bar = candidate;
                old.remove(o.id, candidate);
                break;
            }
        }
        if (!bar) {
            bar = new AllDayBar(
                o, eventStyle,
                [onOpen, o] {
                    if (onOpen) onOpen(o);
                },
                this);
            bar->show();
        }
        bar->setGeometry(frame);
        // A bar that began before the page in view pushes its title to the page's first column:
        // with a window from 7 and a bar over days 5 to 8, the inset is two columns. The gutter
        // cancels out in the subtraction.
        bar->setTitleInset(
            s.first < windowFrom && s.last >= windowFrom ? columnX(windowFrom) - columnX(s.first) : 0);
        // `windowTo` is exclusive: a bar that starts on that day is already outside the page.
        GridAccessible::setHidden(bar, s.last < windowFrom || s.first >= windowTo);
    }
    // Whatever is still in `old` matched no segment of the new plan.
    qDeleteAll(old);
    // Menus stay while their day lists the same events.
    QHash<QString, QPointer<TesselMenu>> oldMenus;
    // Menus are looked up by content from here on, because a day's index changes when the strip
    // moves to other dates. A menu that is already gone leaves a null pointer and is skipped.
    for (auto it = m_menuKeys.cbegin(); it != m_menuKeys.cend(); ++it)
        if (m_menus.value(it.key())) oldMenus.insert(it.value(), m_menus.value(it.key()));
    m_menus.clear();
    m_menuKeys.clear();
    for (int i = 0; i < m_plan.hidden.size(); ++i) {
        const QList<AllDayLayout::AllDaySegment> &left = m_plan.hidden[i];
        if (left.isEmpty()) continue;
        // The date comes first, so two days that hide the same events still get separate menus. A
        // changed title changes the key and so builds a new menu with the new text.
        QString key = dates.value(i).toString(Qt::ISODate);
        for (const AllDayLayout::AllDaySegment &s : left)
            key += QLatin1Char('|') + s.o.id + QLatin1Char('|') + s.o.title;
        const int n = int(left.size());
        // Taking the menu out of `oldMenus` protects it from the deletion after the loop.
        TesselMenu *menu = oldMenus.take(key);
        if (!menu) {
            CMItem::Section rows;
            for (const AllDayLayout::AllDaySegment &s : left) {
                CMItem row(s.o.title);
                row.symbol = QStringLiteral("circle.fill");
                const Occurrence o = s.o;
                row.action = [onOpen, o] {
                    if (onOpen) onOpen(o);
                };
                rows.append(row);
            }
            menu = new TesselMenu({rows}, allDayMoreLabel(n), AllDayLayout::overflowMenuWidth, std::nullopt,
                                  this);
            menu->setAccessibleName(QString::number(n) + QStringLiteral(" more all-day events"));
            menu->show();
        }
        // The menu fills the slot below the third row, at 24 × 3 + 4 = 76, with the same side
        // insets as a bar.
        const double x = columnWidth * i + gutter + AllDayLayout::barInsetX;
        menu->setGeometry(
            int(std::lround(x)),
            int(AllDayLayout::rowPitch * AllDayLayout::rowsShownAtMost + AllDayLayout::barInsetY),
            std::max(0, int(std::lround(columnWidth - 4))), int(AllDayLayout::overflowLabelHeight));
        GridAccessible::setHidden(menu, i < windowFrom || i >= windowTo);
        m_menus.insert(i, menu);
        m_menuKeys.insert(i, key);
    }
    for (const QPointer<TesselMenu> &menu : std::as_const(oldMenus))
        delete menu.data();
    // The line and caption depend on the new plan and gutter, and moving children alone need not
    // repaint them.
    update();
}

void AllDayStrip::paintEvent(QPaintEvent *)
{
    if (m_plan.rowsShown == 0) return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::line().resolve(palette()));
    painter.setPen(Theme::muted().resolve(palette()));
    painter.setFont(GridText::font(Theme::TextStyle::caption2));
    painter.drawText(QRectF(0, 8, m_gutter, 14), Qt::AlignCenter, QStringLiteral("all-day"));
}

} // namespace tessel::calendar
