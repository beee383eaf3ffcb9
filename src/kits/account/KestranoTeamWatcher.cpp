#include "kits/account/KestranoTeamWatcher.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>

namespace tessel::KestranoTeam {

Watcher::Watcher(const std::optional<QString> &app, double interval, TokenSource token,
                 ChangeHandler onChange, QObject *parent)
    : QObject(parent), m_app(appOrProduct(app)),
      m_interval(std::isnan(interval) ? minimumInterval : std::max(interval, minimumInterval)),
      m_current(cachedLayer(m_app)), m_token(std::move(token)), m_onChange(std::move(onChange))
{
}

Watcher::~Watcher() = default;

void Watcher::start()
{
    if (m_current && m_onChange) m_onChange(*m_current);
    refreshNow();
    m_timer = std::make_unique<QTimer>();
    // Coarse: the system may move a firing by a few percent to group it with other work.
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(int(std::min(m_interval * 1000.0, double(std::numeric_limits<int>::max()))));
    // The timer dies with the watcher, so its firings never reach a watcher that is gone.
    connect(m_timer.get(), &QTimer::timeout, this, &Watcher::refreshNow);
    m_timer->start();
}

void Watcher::refreshNow()
{
    std::optional<QString> bearer;
    if (m_token) {
        bearer = m_token();
        if (!bearer) return;
    }
    QPointer<Watcher> self(this);
    fetchLayer(m_app, bearer, [self](const Result<Delivery> &fetched) {
        if (!self || !fetched.ok()) return;
        const Delivery &delivery = fetched.value();
        const bool same = delivery.sameAs(self->m_current);
        self->m_current = delivery;
        if (!same && self->m_onChange) self->m_onChange(delivery);
    });
}

void Watcher::stop()
{
    m_timer.reset();
}

} // namespace tessel::KestranoTeam
