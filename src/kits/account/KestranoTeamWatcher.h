#pragma once

#include "kits/account/KestranoTeam.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tessel::KestranoTeam {

// Polls the team layer of one application and tells its owner when the delivery changed. Made, used
// and dropped on the main thread by its owner; idle after construction (holding the cached delivery),
// running after `start()`, idle again after `stop()`. A failed fetch changes nothing and reports
// nothing; a fetch with the same layer and reason only advances `current`.
class Watcher : public QObject
{
    Q_OBJECT
public:
    using TokenSource = std::function<std::optional<QString>()>;
    using ChangeHandler = std::function<void(const Delivery &)>;

    // The shortest polling period.
    static constexpr double minimumInterval = 60;

    // `app`: the configured product when absent. `interval` below 60 s (or not a number) polls every 60 s.
    // `token`: without one, each fetch sends the account's sync token, read off the main thread, and
    // skips silently when there is none. Reads the cache file; no network, no callback.
    Watcher(const std::optional<QString> &app, double interval, TokenSource token, ChangeHandler onChange,
            QObject *parent = nullptr);
    ~Watcher() override;

    [[nodiscard]] QString app() const { return m_app; }
    [[nodiscard]] double interval() const { return m_interval; }
    [[nodiscard]] const std::optional<Delivery> &current() const { return m_current; }
    void setCurrent(const std::optional<Delivery> &delivery) { m_current = delivery; }
    // The repeating timer while running, else null.
    [[nodiscard]] const QTimer *timer() const { return m_timer.get(); }

    // Hands `current` to the owner at once when there is one, fetches, and (re)starts the timer.
    void start();
    // One fetch now, when a token is at hand.
    void refreshNow();
    void stop();

private:
    QString m_app;
    double m_interval = minimumInterval;
    std::optional<Delivery> m_current;
    TokenSource m_token;
    ChangeHandler m_onChange;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace tessel::KestranoTeam
