/*
 * Puts a composer into a sheet and gives callers one way to close it. openComposer() builds the
 * view, offers it to the installed opener, and falls back to a window-modal dialog when there is
 * no opener or it answers null. The opener lives in one process-wide slot, so setOpener() affects
 * sheets opened after it.
 */
#include "kits/feedback/FeedbackSheet.h"

#include "kits/feedback/FeedbackSheetItemPresenter.h"
#include "kits/feedback/FeedbackSheetPresenter.h"
#include "kits/feedback/FeedbackView.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tessel {

namespace FeedbackSheet {

namespace {
Opener &feedbackSheetOpener()
{
    static Opener opener;
    return opener;
}

QWidget *feedbackSheetDialog(QWidget *host, QWidget *content, std::function<void()> dismissed)
{
    auto *dialog = new QDialog(host ? host->window() : nullptr);
    // Closing deletes the dialog and the content parented to it, so guarded pointers to either
    // turn null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Send Feedback"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(dialog);
    layout->addWidget(content);
    dialog->resize(FeedbackView::idealWidth, FeedbackView::idealHeight);
    // finished comes after both accept and reject, so one connection covers each way the dialog
    // can end.
    QObject::connect(dialog, &QDialog::finished, dialog, [dismissed = std::move(dismissed)] {
        if (dismissed) dismissed();
    });
    dialog->open();
    return dialog;
}
} // namespace

void setOpener(Opener opener)
{
    feedbackSheetOpener() = std::move(opener);
}

QWidget *openComposer(QWidget *host, FeedbackIntent intent, const std::optional<QByteArray> &snapshot,
                      std::function<void()> dismissed)
{
    // The composer's close button and Done end its sheet, whoever holds it (closing the window the
    // sheet sits in would take the host's window with it).
    const auto sheet = std::make_shared<QPointer<QWidget>>();
    // The sheet doesn't exist yet when the composer needs its close action, so the action shares a
    // pointer that is filled in below and read at the time of closing.
    auto *composer = new FeedbackView(intent, snapshot, [sheet] { close(*sheet); });
    const Opener &opener = feedbackSheetOpener();
    // The opener gets a copy of the callback, which leaves the original for the dialog if the
    // opener declines.
    QWidget *opened = opener ? opener(host, composer, dismissed) : nullptr;
    if (!opened) opened = feedbackSheetDialog(host, composer, std::move(dismissed));
    *sheet = opened;
    return opened;
}

void close(QWidget *sheet)
{
    if (!sheet) return;
    if (auto *dialog = qobject_cast<QDialog *>(sheet))
        dialog->reject();
    else
        sheet->close();
}

} // namespace FeedbackSheet

FeedbackSheetPresenter *feedbackSheet(QWidget *host, FeedbackIntent intent)
{
    return new FeedbackSheetPresenter(host, intent);
}

FeedbackSheetItemPresenter *feedbackSheet(QWidget *host)
{
    return new FeedbackSheetItemPresenter(host);
}

} // namespace tessel
