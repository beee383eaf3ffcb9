#include "menubar/shell/FeatureBox.h"

#include <atomic>

namespace tessel::menubar {

namespace {
std::atomic<int> featureBoxRefreshes{0};
}

void FeatureBox::refresh(const QDateTime &) { ++featureBoxRefreshes; }

int FeatureBox::refreshes() { return featureBoxRefreshes; }

} // namespace tessel::menubar
