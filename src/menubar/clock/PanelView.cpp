/*
 * Builds the dropdown's whole content in the constructor and afterwards only paints the rounded
 * background. The event rows are a snapshot of the feed at that moment, so a later change in the
 * feed does not alter the rows of a panel already built. The rows and the footer button share one
 * action: close the panel through the callback, then have AppPresence show the window.
 */
#include "menubar/clock/PanelView.h"

#include "menubar/feed/CalendarFeed.h"
#include "menubar/shell/AccountLine.h"
#include "menubar/shell/AppPresence.h"
#include "menubar/shell/EventRow.h"
#include "menubar/shell/GoldButton.h"
#include "menubar/shell/KitLabel.h"
#include "menubar/shell/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessel::menubar {

namespace {
constexpr int panelViewRows = 4;
}

PanelView::PanelView(CalendarFeed &feed, AppState &, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_close(std::move(close))
{
    setObjectName(QStringLiteral("PanelView"));
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *heading = new KitLabel(QStringLiteral("Tessel Calendar"), 22, QFont::Medium, &Theme::ink, this);
    heading->setFont(Theme::display(22));
    column->addWidget(heading);
    column->addWidget(new AccountLine(feed, this));

    const QDateTime now = EventRow::clock()();
    QList<DayEvent> upcoming;
    // An event already running stays listed, since the end is compared and not the start; one
    // ending exactly now is dropped.
    for (const DayEvent &e : feed.events())
        if (!e.allDay && e.end > now) upcoming.append(e);
    if (upcoming.isEmpty()) {
        column->addWidget(
            new KitLabel(QStringLiteral("Nothing else today."), 12.5, QFont::Normal, &Theme::muted, this));
    } else {
        // With six events left, four rows are built and the flag for the last row goes to index 3,
        // not to the feed's last event.
        const int shown = std::min<int>(panelViewRows, upcoming.size());
        for (int i = 0; i < shown; ++i)
            column->addWidget(new EventRow(
                upcoming.at(i), i == shown - 1, true, true, false,
                [this] {
                    // The callback may be empty, and calling an empty std::function throws.
                    if (m_close) m_close();
                    AppPresence::shared().showWindowNow();
                },
                this));
    }
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    footer->addWidget(new GoldButton(
        QStringLiteral("Open Tessel Calendar"), false,
        [this] {
            if (m_close) m_close();
            AppPresence::shared().showWindowNow();
        },
        this));
    column->addLayout(footer);
}

void PanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a unit in on each side keeps the one-unit outline inside the widget instead of half cut
    // off at its edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, Theme::ground());
    painter.setPen(QPen(Theme::line(), 1));
    painter.drawPath(path);
}

} // namespace tessel::menubar
