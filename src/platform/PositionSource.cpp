/*
 * Makes the GeoClue position source behind the abstract interface; the caller owns it.
 */
#include "platform/PositionSource.h"

#include "platform/GeoCluePositionSource.h"

namespace tessel {

std::unique_ptr<PositionSource> PositionSource::system()
{
    return std::make_unique<GeoCluePositionSource>();
}

} // namespace tessel
