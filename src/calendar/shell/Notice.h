#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tessel::calendar {

// The one short sentence that ends every change the calendar window makes for the person, with an
// optional Undo. One shared instance on the main thread for the process; the toasts of the views
// draw it. Each notice owns its wait (8 s with Undo, 4 s without) and hides only itself: a wait
// that finds a newer notice does nothing. Waits go through `ShellDelay`.
class Notice : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void()>;
    static constexpr int undoShownMs = 8000;
    static constexpr int plainShownMs = 4000;
    static constexpr const char *undoAvailable = ". Undo is available.";

    static Notice &shared();
    Notice();

    // The sentence now shown; none while hidden.
    [[nodiscard]] std::optional<QString> text() const { return m_text; }
    [[nodiscard]] bool hasUndo() const { return bool(m_undo); }

    // Shows `text` now in place of whatever is shown, with Undo when `undo` is given, and speaks it.
    void show(const QString &text, Action undo);
    // Hides the notice at once, then runs its undo (once). Counts "write.undo" unless the calendar
    // writer only pretends to write.
    void runUndo();

    // What speaks a notice to assistive technology; `Platform::announce` unless a test puts its own.
    static void setAnnouncer(std::function<void(const QString &)> announcer);

signals:
    void changed();

private:
    void hide();

    std::optional<QString> m_text;
    Action m_undo;
    qint64 m_gen = 0;
};

} // namespace tessel::calendar
