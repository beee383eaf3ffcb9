#include "calendar/detail/EventContextMenu.h"

#include "calendar/look/Format.h"

#include <QIcon>

#include <algorithm>

namespace tessel::calendar {

EventContextMenu::EventContextMenu(const Occurrence &o, std::function<void()> open,
                                   std::function<void()> reload, QWidget *parent)
    : QMenu(parent), m_o(o), m_open(std::move(open)), m_reload(std::move(reload))
{
    QAction *info =
        addAction(QIcon(QStringLiteral(":/icons/menu/info.svg")), QString::fromLatin1(getInfoTitle));
    connect(info, &QAction::triggered, this, [this] {
        if (m_open) m_open();
    });
}

QString EventContextMenu::dayText(const QDate &day, const QList<Occurrence> &items)
{
    QStringList lines{Format::fullDate(day)};
    if (items.isEmpty()) {
        lines.append(QString::fromLatin1(nothingScheduled));
        return lines.join(QLatin1Char('\n'));
    }
    QList<Occurrence> ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.isAllDay != b.isAllDay) return a.isAllDay;
        return a.start < b.start;
    });
    for (const Occurrence &o : ordered) {
        QString line = o.isAllDay ? QString::fromLatin1(allDayWord) : Format::span(o.start, o.end);
        line += QStringLiteral("  ") + o.title;
        if (o.location && !o.location->trimmed().isEmpty())
            line += QStringLiteral(" (") + *o.location + QLatin1Char(')');
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace tessel::calendar
