#include "menubar/shell/DiagConfig.h"

namespace tessel::menubar {

namespace {
struct DiagConfigSeams
{
    DiagConfig::SupportSink sink;
    std::function<void()> showAbout;
};
DiagConfigSeams &diagConfigSeams()
{
    static DiagConfigSeams seams;
    return seams;
}
} // namespace

const DiagConfig &DiagConfig::shared()
{
    static const DiagConfig config;
    return config;
}

void DiagConfig::install() {}

void DiagConfig::present(const std::optional<QString> &code) const
{
    DiagConfigSeams &seams = diagConfigSeams();
    if (seams.sink)
        seams.sink(code.value_or(QString()), !code.has_value());
    if (seams.showAbout)
        seams.showAbout();
}

void DiagConfig::setSupportSink(SupportSink sink) { diagConfigSeams().sink = std::move(sink); }

void DiagConfig::setShowAbout(std::function<void()> show) { diagConfigSeams().showAbout = std::move(show); }

} // namespace tessel::menubar
