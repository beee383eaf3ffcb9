#pragma once

#include "kits/ai/OnDeviceModel.h"

#include <any>
#include <typeindex>

namespace tessel {

// An on-device model that can also generate a value of a wanted type directly (guided generation),
// with no text to read. The type is named by its `std::type_index`; the model yields a `std::any`
// holding a value of exactly that type. How a type describes itself to a model is the model's business.
class GuidedOnDeviceModel : public OnDeviceModel
{
public:
    virtual NimbrelAICancel respondGuided(const std::optional<QString> &system, const QString &prompt,
                                          std::type_index type,
                                          std::function<void(NimbrelAIOutcome<std::any>)> done) = 0;
};

} // namespace tessel
