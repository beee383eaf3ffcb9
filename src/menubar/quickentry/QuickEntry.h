#pragma once

#include <QObject>

namespace tessel::menubar {

// The quick-entry window's controller: one shared object on the main thread, made on first use.
// Minimal for now: `show()` records "quickentry.open" and counts the openings; the floating window
// and its model come with typed entry.
class QuickEntry : public QObject
{
    Q_OBJECT
public:
    static QuickEntry &shared();
    void show();
    [[nodiscard]] int shows() const { return m_shows; }

signals:
    void shown();

private:
    QuickEntry() = default;
    int m_shows = 0;
};

} // namespace tessel::menubar
