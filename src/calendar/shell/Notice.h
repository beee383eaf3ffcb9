#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tessel::calendar {

// The calendar window's one shared notice: a short sentence shown in a toast, with an optional undo
// action. It hides itself after 8 seconds with an undo or 4 without, unless a newer notice came
// meanwhile. Made on first use and kept for the process; main thread.
class Notice : public QObject
{
    Q_OBJECT
public:
    static constexpr int undoShownMs = 8000;
    static constexpr int plainShownMs = 4000;

    static Notice &shared();

    [[nodiscard]] std::optional<QString> text() const { return m_text; }
    [[nodiscard]] bool hasUndo() const { return bool(m_undo); }

    void show(const QString &text, std::function<void()> undo = {});
    // Runs the undo action (the toast's Undo) and hides the notice.
    void runUndo();
    void hide();

signals:
    void changed();

private:
    Notice();

    std::optional<QString> m_text;
    std::function<void()> m_undo;
    QTimer *m_timer = nullptr;
};

} // namespace tessel::calendar
