#pragma once

#include "platform/PositionModule.h"

#include <QObject>

namespace tessel {

// The GeoClue plugin module: `PositionModule` over Qt Positioning. Built as "libtessel-geoclue.so",
// linking Qt Core and Qt Positioning alone; its one instance is made by QPluginLoader.
class GeoClueModule : public QObject, public PositionModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TESSEL_POSITION_MODULE_IID)
    Q_INTERFACES(tessel::PositionModule)
public:
    [[nodiscard]] std::unique_ptr<Client> create(const QString &desktopId, Answer answer) override;
};

} // namespace tessel
