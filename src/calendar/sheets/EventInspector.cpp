#include "calendar/sheets/EventInspector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessel::calendar {

EventInspector::EventInspector(const Occurrence &occurrence, bool preview, std::function<void()> onDetails,
                               std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_occurrence(occurrence)
{
    Q_UNUSED(preview);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto *title = new QLabel(occurrence.title, this);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto *buttons = new QHBoxLayout;
    auto *details = new QPushButton(QStringLiteral("Details"), this);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    buttons->addWidget(details);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(details, &QPushButton::clicked, this, [onDetails] {
        if (onDetails) onDetails();
    });
    connect(done, &QPushButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
    setFixedWidth(320);
}

bool EventInspector::canEdit(const std::optional<EventRecord> &event)
{
    Q_UNUSED(event);
    return false;
}

} // namespace tessel::calendar
