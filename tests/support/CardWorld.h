#pragma once

#include "calendar/detail/EventDetailModel.h"
#include "calendar/model/EventRecord.h"
#include "calendar/model/Occurrence.h"
#include "calendar/store/CloudFill.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tessel::test {

// One event card's inputs, built by hand: the occurrence, the calendar event behind it and the
// account feed's row of the same event, in a cloud fill of the test's own.
struct CardWorld
{
    calendar::Occurrence occurrence;
    std::optional<calendar::EventRecord> event;
    std::optional<calendar::CloudFill::Row> row;

    // An occurrence titled "Review" from `start` for `minutes`.
    static CardWorld at(const QDateTime &start, qint64 minutes = 60)
    {
        CardWorld world;
        world.occurrence.id = QStringLiteral("evt|work/review");
        world.occurrence.eventID = QStringLiteral("work:review.ics");
        world.occurrence.title = QStringLiteral("Review");
        world.occurrence.start = start;
        world.occurrence.end = start.addSecs(minutes * 60);
        return world;
    }
    // The calendar event behind the occurrence, made when first asked for.
    calendar::EventRecord &withEvent()
    {
        if (!event) {
            event = calendar::EventRecord{};
            event->title = occurrence.title;
            event->start = occurrence.start;
            event->end = occurrence.end;
        }
        return *event;
    }
    // The feed row of the same event, made when first asked for.
    calendar::CloudFill::Row &withRow()
    {
        if (!row) {
            row = calendar::CloudFill::Row{};
            row->id = QStringLiteral("row-1");
            row->title = occurrence.title;
            row->start = occurrence.start;
            row->end = occurrence.end;
            row->calendarId = QStringLiteral("ann@example.com");
        }
        return *row;
    }
    // The card over these inputs; the fill lives as long as the world.
    [[nodiscard]] calendar::EventDetailModel card()
    {
        m_fill = std::make_shared<calendar::CloudFill>();
        QList<calendar::CloudFill::Row> rows;
        if (row) rows.append(*row);
        m_fill->set(rows, occurrence.start.addDays(-1), occurrence.start.addDays(1));
        calendar::EventDetailModel model(occurrence, std::nullopt, false, m_fill.get());
        model.setEvent(event);
        return model;
    }

private:
    std::shared_ptr<calendar::CloudFill> m_fill;
};

} // namespace tessel::test
