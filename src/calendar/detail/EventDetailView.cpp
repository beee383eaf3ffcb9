#include "calendar/detail/EventDetailView.h"

#include "calendar/look/Format.h"
#include "calendar/look/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessel::calendar {

EventDetailView::EventDetailView(const Occurrence &occurrence, const EventCardPreview *preview, bool compact,
                                 QWidget *parent)
    : QWidget(parent), m_occurrence(occurrence), m_compact(compact)
{
    Q_UNUSED(preview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(4);
    auto *title = new QLabel(occurrence.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    title->setObjectName(QStringLiteral("title"));
    const QString when =
        occurrence.isAllDay ? QStringLiteral("All day") : Format::span(occurrence.start, occurrence.end);
    auto *span = new QLabel(when, this);
    span->setTextFormat(Qt::PlainText);
    span->setFont(Theme::font(Theme::TextStyle::subheadline));
    span->setObjectName(QStringLiteral("span"));
    layout->addWidget(title);
    layout->addWidget(span);
    if (compact) setFixedWidth(compactWidth);
    setAccessibleName(occurrence.title);
}

} // namespace tessel::calendar
