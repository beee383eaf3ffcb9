#pragma once

#include <QPointer>

class QWidget;

namespace tessel {

// The window a sign-in sheet is presented from, kept weakly while the sheet is live; resolves to it,
// else the active window, else the first one. Main thread.
struct KestranoAnchor
{
    QPointer<QWidget> window;
    [[nodiscard]] QWidget *resolved() const;
};

} // namespace tessel
