#pragma once

#include "calendar/model/Occurrence.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

namespace tessel::calendar {

class CMPopover;
class CalendarStore;

// The week and day grid's one event popover: beside a block (right of it, or left at the screen's
// edge), the occurrence's compact card or, while editing, its in-place editor. A click outside,
// Escape or Ctrl+W dismisses it and says so through `dismissed`. Owned by the grid; main thread.
class EventPopover : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> details; // the editor's Details: show the card
        std::function<void()> close;   // the editor's Done
    };

    EventPopover(CalendarStore &store, Hooks hooks, QObject *parent = nullptr);
    ~EventPopover() override;

    // Shows `occurrence` (the editor when `editing`) beside `anchor`, in global coordinates; replaces
    // what was shown without a dismissal.
    void show(const Occurrence &occurrence, bool editing, const QRect &anchor, QWidget *parentWidget);
    // Closes without a dismissal.
    void close();
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] CMPopover *popup() const;
    [[nodiscard]] QWidget *content() const;
    [[nodiscard]] bool editing() const { return m_editing; }

    // A click outside that closed the popover: where it fell (global), and whether the platform took
    // it for the second click of a double click.
    struct Outside
    {
        QPoint global;
        bool doubleClick = false;
    };

signals:
    // The platform dismissed the popover: a click outside (`outside`), Escape or Ctrl+W (none).
    void dismissed(std::optional<tessel::calendar::EventPopover::Outside> outside);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CalendarStore &m_store;
    Hooks m_hooks;
    QPointer<CMPopover> m_popup;
    bool m_editing = false;
    bool m_quiet = false;
    std::optional<Outside> m_outside;
};

} // namespace tessel::calendar
