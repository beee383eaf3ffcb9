#pragma once

#include <QDateTime>

namespace tessel::menubar {

// The application's state snapshot that every diagnostics bundle carries.
// Minimal for now: refresh() only counts its calls; the facts come with the diagnostics kit.
struct FeatureBox
{
    static void refresh(const QDateTime &now = QDateTime::currentDateTimeUtc());
    [[nodiscard]] static int refreshes();
};

} // namespace tessel::menubar
