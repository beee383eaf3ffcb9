#pragma once

#include "kits/feedback/FeedbackIntent.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tessel {

class FeedbackSheetItemPresenter;
class FeedbackSheetPresenter;

// How the composer opens as a sheet over a host: through a hook the program sets at start-up (the
// calendar window's own sheet host), else as a window-modal dialog over the host's window. Every entry
// point (presenters, settings section, contact row) opens its sheet here. Main thread.
namespace FeedbackSheet {
// Shows `content` as a sheet over `host`'s window and calls `dismissed` once when it goes, whoever
// closes it; answers the sheet's top widget, which closing dismisses. An opener that answers null
// leaves `content` to the window-modal dialog.
using Opener = std::function<QWidget *(QWidget *host, QWidget *content, std::function<void()> dismissed)>;

void setOpener(Opener opener);
// The composer for `intent` with `snapshot` and the current contact address, without a close action of
// its own: its close button and Done end the sheet.
QWidget *openComposer(QWidget *host, FeedbackIntent intent, const std::optional<QByteArray> &snapshot,
                      std::function<void()> dismissed);
// Closes a sheet opened here; nothing for none.
void close(QWidget *sheet);
} // namespace FeedbackSheet

// The composer sheet driven by the host's yes/no: setting it true takes the snapshot (when the hub
// takes one) and opens the sheet for `intent`; false closes it; closing the sheet sets it false.
[[nodiscard]] FeedbackSheetPresenter *feedbackSheet(QWidget *host, FeedbackIntent intent);
// The composer sheet driven by the host's intent-or-none, the same way.
[[nodiscard]] FeedbackSheetItemPresenter *feedbackSheet(QWidget *host);

} // namespace tessel
