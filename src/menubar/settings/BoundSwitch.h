#pragma once

#include "menubar/kit/GoldSwitch.h"

#include <QString>

namespace tessel::menubar {

// The kit's switch bound to one Boolean of the standard defaults: it shows the stored value (the
// fallback while the key is absent or holds no Boolean), writes each flip to the key at once and
// follows writes to the key from elsewhere. Main thread.
class BoundSwitch : public GoldSwitch
{
    Q_OBJECT
public:
    BoundSwitch(const QString &key, bool fallback, QWidget *parent = nullptr);
    [[nodiscard]] QString key() const { return m_key; }

private:
    QString m_key;
    bool m_fallback;
};

} // namespace tessel::menubar
