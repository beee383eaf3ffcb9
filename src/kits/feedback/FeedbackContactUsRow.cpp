/*
 * Leads a press to `setOpen(true)`, at once or when the snapshot callback runs, and resets the row
 * when the sheet reports its end, so the next press can open it again. A call that asks for the
 * state already in `m_open` does nothing.
 */
#include "kits/feedback/FeedbackContactUsRow.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackRowButton.h"
#include "kits/feedback/FeedbackSheet.h"

#include <QVBoxLayout>

namespace tessel {

FeedbackContactUsRow::FeedbackContactUsRow(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new FeedbackRowButton(QStringLiteral("envelope"), QStringLiteral("Contact Us"), this);
    connect(m_button, &QAbstractButton::clicked, this, &FeedbackContactUsRow::press);
    layout->addWidget(m_button);
}

void FeedbackContactUsRow::press()
{
    if (!Feedback::configuration().capturesSnapshot()) {
        setOpen(true);
        return;
    }
    const QPointer<FeedbackContactUsRow> guard(this);
    Feedback::captureSnapshot([guard](std::optional<QByteArray> picture) {
        if (!guard) return;
        // A capture without a picture keeps the one from an earlier press, and the sheet opens
        // either way.
        if (picture) guard->m_snapshot = picture;
        guard->setOpen(true);
    });
}

void FeedbackContactUsRow::setOpen(bool open)
{
    if (m_open == open) return;
    m_open = open;
    if (!open) {
        // `m_open` and `m_sheet` are cleared before the close, so the sheet's callback, should it
        // run now, finds the row closed and returns.
        QWidget *sheet = m_sheet;
        m_sheet.clear();
        FeedbackSheet::close(sheet);
        return;
    }
    const QPointer<FeedbackContactUsRow> guard(this);
    m_sheet = FeedbackSheet::openComposer(this, FeedbackIntent::praise, m_snapshot, [guard] {
        if (!guard || !guard->m_open) return;
        guard->m_sheet.clear();
        guard->m_open = false;
    });
}

} // namespace tessel
