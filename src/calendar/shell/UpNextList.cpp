#include "calendar/shell/UpNextList.h"

#include "calendar/look/Theme.h"
#include "calendar/shell/ChromePaint.h"
#include "calendar/shell/ChromeText.h"
#include "calendar/shell/FlowRow.h"
#include "calendar/shell/SidebarDayHeader.h"
#include "calendar/shell/SidebarPill.h"
#include "calendar/shell/SidebarRow.h"
#include "calendar/weather/WeatherStore.h"
#include "platform/Clock.h"
#include "platform/TabChain.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tessel::calendar {

UpNextList::UpNextList(std::function<void(const Occurrence &)> onOpen, QWidget *parent)
    : QWidget(parent), m_onOpen(std::move(onOpen))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);
}

void UpNextList::setDays(const QList<UpNext::Day> &days, const QDateTime &now)
{
    Shown shown;
    shown.days = days;
    const QDateTime weatherNow = Clock::now();
    for (const UpNext::Day &day : days) {
        shown.weather.append(WeatherStore::shared().day(day.day, weatherNow));
        for (const Occurrence &occurrence : day.timed)
            shown.running.append(occurrence.isRunning(now));
    }
    if (m_shown == shown) return;
    m_now = now;
    if (m_shown && m_shown->days == shown.days && m_shown->weather == shown.weather) {
        // Only an event's start or end passed: its own row redraws, and every other row, the keyboard
        // focus and the scroll position stay. Rows still to be made take the new time.
        m_shown = std::move(shown);
        for (SidebarRow *row : std::as_const(m_rows))
            row->setNow(now);
        return;
    }
    m_shown = std::move(shown);

    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                if (child->widget()) child->widget()->deleteLater();
                delete child;
            }
        }
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    m_headers.clear();
    m_pills.clear();
    m_rows.clear();
    m_controls.clear();
    m_empty = nullptr;
    m_pending.clear();
    ++m_generation;
    column->addStretch(1);
    // Each piece goes in above the closing stretch and says how many rows and pills it made.
    const auto place = [column] { return column->count() - 1; };
    for (qsizetype i = 0; i < days.size(); ++i) {
        const UpNext::Day &day = days[i];
        if (i != 0 && day.allDay.isEmpty() && day.timed.isEmpty()) continue;
        m_pending.append([this, column, place, date = day.day, i] {
            column->insertSpacing(place(), i == 0 ? 10 : 12);
            auto *header = new SidebarDayHeader(date, int(i), m_now, this);
            column->insertWidget(place(), header);
            m_headers.append(header);
            return 0;
        });
        if (!day.allDay.isEmpty()) {
            m_pending.append([this, column, place, allDay = day.allDay] {
                auto *holder = new QWidget(this);
                auto *flow = new FlowRow(5, holder);
                for (const Occurrence &occurrence : allDay) {
                    auto *pill = new SidebarPill(occurrence, holder);
                    connect(pill, &QAbstractButton::clicked, this, opener(occurrence));
                    flow->addWidget(pill);
                    m_pills.append(pill);
                    m_controls.append(pill);
                }
                QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                policy.setHeightForWidth(true);
                holder->setSizePolicy(policy);
                auto *padded = new QHBoxLayout;
                padded->setContentsMargins(18, 6, 18, 0);
                padded->addWidget(holder);
                column->insertLayout(place(), padded);
                return int(allDay.size());
            });
        }
        for (const Occurrence &occurrence : day.timed) {
            m_pending.append([this, column, place, occurrence] {
                auto *row = new SidebarRow(occurrence, m_now, this);
                connect(row, &QAbstractButton::clicked, this, opener(occurrence));
                column->insertWidget(place(), row);
                m_rows.append(row);
                m_controls.append(row);
                return 1;
            });
        }
        if (i == 0 && day.allDay.isEmpty() && day.timed.isEmpty()) {
            m_pending.append([this, column, place] {
                m_empty = new ChromeText(QString::fromLatin1(nothingToday), ChromePaint::font(12),
                                         Theme::muted(), this);
                auto *padded = new QHBoxLayout;
                padded->setContentsMargins(18, 6, 18, 0);
                padded->addWidget(m_empty);
                column->insertLayout(place(), padded);
                return 0;
            });
        }
    }
    buildBatch();
}

std::function<void()> UpNextList::opener(const Occurrence &occurrence)
{
    return [this, occurrence] {
        if (m_onOpen) m_onOpen(occurrence);
    };
}

void UpNextList::buildBatch()
{
    int made = 0;
    while (!m_pending.isEmpty() && made < batchRows)
        made += m_pending.takeFirst()();
    // Made after the window, they joined its Tab order at the end.
    if (made > 0) TabChain::place(this, m_controls);
    if (m_pending.isEmpty()) return;
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation) buildBatch();
    });
}

} // namespace tessel::calendar
