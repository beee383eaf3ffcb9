#include "calendar/shell/FeedbackWiring.h"

#include "calendar/shell/SheetHost.h"
#include "kits/feedback/FeedbackSheet.h"

#include <QPointer>

#include <memory>

namespace tessel::calendar {

void FeedbackWiring::install()
{
    FeedbackSheet::setOpener(
        [](QWidget *host, QWidget *content, std::function<void()> dismissed) -> QWidget * {
            SheetHost *sheets = host ? SheetHost::of(host->window()) : nullptr;
            if (!sheets) return nullptr;
            const QPointer<SheetHost> guard(sheets);
            const QPointer<QWidget> shown(content);
            // The opener hears once that the sheet went, as soon as it leaves the host (its close button,
            // Escape, Ctrl+W, a click behind it), or when it is deleted some other way.
            const auto heard = std::make_shared<bool>(false);
            const auto gone = [heard, dismissed = std::move(dismissed)] {
                if (*heard) return;
                *heard = true;
                if (dismissed) dismissed();
            };
            QObject::connect(sheets, &SheetHost::sheetsChanged, content, [guard, shown, gone] {
                if (!guard || !guard->holds(shown)) gone();
            });
            QObject::connect(content, &QObject::destroyed, gone);
            sheets->present(
                content,
                [guard, shown] {
                    if (guard && shown) guard->close(shown);
                },
                true);
            return content;
        });
}

} // namespace tessel::calendar
