#include "menubar/shell/DiagConfig.h"

#include "menubar/shell/FeatureBox.h"

#include <QGuiApplication>

namespace tessel::menubar {

namespace {
// Main thread only.
struct DiagConfigSeams
{
    DiagConfig::SupportSink sink;
    std::function<void()> showAbout;
    std::function<bool()> isActive;
    QString code;
    bool failed = false;
    QMetaObject::Connection pending;
};
DiagConfigSeams &diagConfigSeams()
{
    static DiagConfigSeams seams;
    return seams;
}

bool diagConfigActive()
{
    const DiagConfigSeams &seams = diagConfigSeams();
    if (seams.isActive) return seams.isActive();
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) &&
           QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void diagConfigShowAbout()
{
    if (diagConfigSeams().showAbout) diagConfigSeams().showAbout();
}
} // namespace

const DiagConfig &DiagConfig::shared()
{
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
    return FeatureBox::read().facts();
}

void DiagConfig::present(const std::optional<QString> &code) const
{
    DiagConfigSeams &seams = diagConfigSeams();
    seams.code = code.value_or(QString());
    seams.failed = !code.has_value();
    if (seams.sink) seams.sink(seams.code, seams.failed);
    if (diagConfigActive()) {
        diagConfigShowAbout();
        return;
    }
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app || seams.pending) return;
    seams.pending =
        QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) return;
            QObject::disconnect(diagConfigSeams().pending);
            diagConfigSeams().pending = {};
            diagConfigShowAbout();
        });
}

void DiagConfig::setSupportSink(SupportSink sink)
{
    diagConfigSeams().sink = std::move(sink);
}
void DiagConfig::setShowAbout(std::function<void()> show)
{
    diagConfigSeams().showAbout = std::move(show);
}
void DiagConfig::setIsActive(std::function<bool()> test)
{
    diagConfigSeams().isActive = std::move(test);
}
QString DiagConfig::supportCode()
{
    return diagConfigSeams().code;
}
bool DiagConfig::supportFailed()
{
    return diagConfigSeams().failed;
}
bool DiagConfig::aboutPending()
{
    return bool(diagConfigSeams().pending);
}

void DiagConfig::_resetForTests()
{
    QObject::disconnect(diagConfigSeams().pending);
    diagConfigSeams() = DiagConfigSeams{};
}

} // namespace tessel::menubar
