#pragma once

#include <QObject>

#include <optional>

namespace tessel::calendar {

// The guided walkthrough of the home view. A placeholder until it is built: `start` counts and notes
// each start at the first step. One shared instance on the main thread.
class Tour : public QObject
{
    Q_OBJECT
public:
    static Tour &shared();
    void start();
    // Starts the walkthrough when this build's has not been seen yet; the placeholder never does.
    void startIfNew() {}
    [[nodiscard]] int starts() const { return m_starts; }
    [[nodiscard]] int step() const { return m_step; }
    // The step shown, none when the walkthrough is closed; setting it shows that step (screenshots).
    [[nodiscard]] std::optional<int> index() const;
    void setIndex(std::optional<int> index) { m_step = index.value_or(-1); }

private:
    Tour() = default;
    int m_starts = 0;
    int m_step = -1;
};

} // namespace tessel::calendar
