/*
 * Keeps a composer sheet in step with an optional intent. setItem() records the wish and announces
 * it, and setShown() opens or closes the sheet, at once or when the snapshot arrives. Closing the
 * sheet runs back through the dismissal callback into setItem() with none.
 */
#include "kits/feedback/FeedbackSheetItemPresenter.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackSheet.h"

#include <QWidget>

namespace tessel {

FeedbackSheetItemPresenter::FeedbackSheetItemPresenter(QWidget *host) : QObject(host), m_host(host) {}

void FeedbackSheetItemPresenter::setItem(const std::optional<FeedbackIntent> &item)
{
    if (m_item == item) return;
    m_item = item;
    // Clearing the item also takes a new number, so a picture still on its way can't open a sheet
    // afterwards.
    const int request = ++m_request;
    emit itemChanged(item);
    if (!item) {
        setShown(std::nullopt);
        return;
    }
    if (!Feedback::configuration().capturesSnapshot()) {
        setShown(item);
        return;
    }
    const QPointer<FeedbackSheetItemPresenter> guard(this);
    Feedback::captureSnapshot([guard, request, intent = *item](std::optional<QByteArray> picture) {
        if (!guard || guard->m_request != request) return;
        if (picture) guard->m_snapshot = picture;
        guard->setShown(intent);
    });
}

void FeedbackSheetItemPresenter::setShown(const std::optional<FeedbackIntent> &shown)
{
    if (m_shown == shown) return;
    // The sheet is keyed on the intent: another intent is another sheet.
    if (m_sheet) {
        // Going from bug to idea, the shown intent is emptied before the bug sheet closes. Its
        // callback then returns early and the item stays idea.
        QWidget *sheet = m_sheet;
        m_sheet.clear();
        m_shown.reset();
        FeedbackSheet::close(sheet);
    }
    m_shown = shown;
    if (shown) {
        const QPointer<FeedbackSheetItemPresenter> guard(this);
        QWidget *opened = FeedbackSheet::openComposer(m_host, *shown, m_snapshot, [guard] {
            if (!guard || !guard->m_shown) return;
            guard->m_sheet.clear();
            // Emptied before setItem(), whose own call to setShown() then finds nothing left to
            // close.
            guard->m_shown.reset();
            emit guard->shownChanged(std::nullopt);
            guard->setItem(std::nullopt);
        });
        m_sheet = opened;
    }
    emit shownChanged(m_shown);
}

} // namespace tessel
