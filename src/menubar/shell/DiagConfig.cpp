/*
 * Answers the diagnostics kit with fixed identity strings and the current feature facts, and
 * passes everything about a send's outcome to the static functions of SupportOutcome, so this
 * class adds no fields of its own.
 */
#include "menubar/shell/DiagConfig.h"

#include "menubar/shell/FeatureBox.h"

namespace tessel::menubar {

const DiagConfig &DiagConfig::shared()
{
    // Built on the first call; the program entry causes that through install before the
    // application object exists, so construction must not need one.
    static const DiagConfig config;
    return config;
}

void DiagConfig::install()
{
    DiagConfiguring::install(&shared());
}

QString DiagConfig::app() const
{
    return QStringLiteral("tessel-calendar-mac");
}
QString DiagConfig::subsystem() const
{
    return QStringLiteral("com.kestrano.tessel.calendar.mac");
}
QString DiagConfig::title() const
{
    return QStringLiteral("Tessel Calendar");
}
QVariantMap DiagConfig::featureState() const
{
    // Nothing is cached here: each call reads the box again.
    return FeatureBox::read().facts();
}

void DiagConfig::present(const std::optional<QString> &code) const
{
    SupportOutcome::present(code);
}

void DiagConfig::setSupportSink(SupportSink sink)
{
    // The by-value parameter is moved on, which spares a second copy of the callable.
    SupportOutcome::setSink(std::move(sink));
}
void DiagConfig::setShowAbout(std::function<void()> show)
{
    SupportOutcome::setShowAbout(std::move(show));
}
void DiagConfig::setIsActive(std::function<bool()> test)
{
    SupportOutcome::setIsActive(std::move(test));
}
QString DiagConfig::supportCode()
{
    // Reading the outcome needs neither an instance nor an earlier install.
    return SupportOutcome::code();
}
bool DiagConfig::supportFailed()
{
    return SupportOutcome::failed();
}
bool DiagConfig::aboutPending()
{
    return SupportOutcome::aboutPending();
}

void DiagConfig::_resetForTests()
{
    SupportOutcome::_resetForTests();
}

} // namespace tessel::menubar
