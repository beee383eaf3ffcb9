/*
 * Keeps a composer sheet for one fixed intent in step with a yes/no flag. setIsPresented() records
 * the request, and setShown() opens or closes the sheet, directly or after the snapshot. The two
 * flags differ while a picture is being taken: presented is already true, shown still false.
 */
#include "kits/feedback/FeedbackSheetPresenter.h"

#include "kits/feedback/Feedback.h"
#include "kits/feedback/FeedbackSheet.h"

#include <QPointer>
#include <QWidget>

namespace tessel {

FeedbackSheetPresenter::FeedbackSheetPresenter(QWidget *host, FeedbackIntent intent)
    : QObject(host), m_host(host), m_intent(intent)
{
}

void FeedbackSheetPresenter::setIsPresented(bool presented)
{
    if (m_isPresented == presented) return;
    m_isPresented = presented;
    // Withdrawing counts as a request too, so true followed by false leaves a pending picture with
    // an outdated number and no sheet opens.
    const int request = ++m_request;
    emit isPresentedChanged(presented);
    if (!presented) {
        setShown(false);
        return;
    }
    if (!Feedback::configuration().capturesSnapshot()) {
        setShown(true);
        return;
    }
    const QPointer<FeedbackSheetPresenter> guard(this);
    Feedback::captureSnapshot([guard, request](std::optional<QByteArray> picture) {
        if (!guard || guard->m_request != request) return;
        // A picture that could not be made leaves the earlier one.
        if (picture) guard->m_snapshot = picture;
        guard->setShown(true);
    });
}

void FeedbackSheetPresenter::setShown(bool shown)
{
    if (m_shown == shown) return;
    // Set before the sheet is touched, because the dismissal callback reads it to tell a close
    // from here from one by the user.
    m_shown = shown;
    if (shown) {
        const QPointer<FeedbackSheetPresenter> guard(this);
        m_sheet = FeedbackSheet::openComposer(m_host, m_intent, m_snapshot, [guard] {
            // A sheet closed from here has already left `shown`.
            if (!guard || !guard->m_shown) return;
            guard->m_sheet.clear();
            guard->m_shown = false;
            emit guard->shownChanged(false);
            // This leads back to setShown(false), which returns at once because the flag is
            // already false.
            guard->setIsPresented(false);
        });
    } else {
        QWidget *sheet = m_sheet;
        m_sheet.clear();
        FeedbackSheet::close(sheet);
    }
    emit shownChanged(shown);
}

} // namespace tessel
