/*
 * Keeps the switch and one stored Boolean in step in both directions: a flip writes the key, and
 * the store's change signal sets the switch.
 */
#include "menubar/settings/BoundSwitch.h"

#include "platform/Defaults.h"

namespace tessel::menubar {

BoundSwitch::BoundSwitch(const QString &key, bool fallback, QWidget *parent)
    : GoldSwitch(Defaults::standard().boolOr(key, fallback), parent), m_key(key), m_fallback(fallback)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Spares the write when a stored Boolean already equals the new state, as when setChecked
        // below follows an outside write.
        if (Defaults::standard().boolOr(m_key, m_fallback) != on || !Defaults::standard().boolValue(m_key))
            Defaults::standard().setValue(m_key, on);
    });
    connect(&Defaults::standard(), &Defaults::changed, this, [this](const QString &changed) {
        if (changed == m_key) setChecked(Defaults::standard().boolOr(m_key, m_fallback));
    });
}

} // namespace tessel::menubar
