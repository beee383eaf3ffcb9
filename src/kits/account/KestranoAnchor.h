#pragma once

#include <QPointer>

class QWidget;

namespace tessel {

// The window a sign-in sheet is presented from. Made by a sign-in on the main thread and held by the
// browser sign-in while its sheet is live; it keeps the window weakly, so it resolves to it, else the
// active window, else the first one.
struct KestranoAnchor
{
    QPointer<QWidget> window;
    [[nodiscard]] QWidget *resolved() const;
};

} // namespace tessel
