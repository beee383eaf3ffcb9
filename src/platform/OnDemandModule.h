#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tessel {

// The program's plugin modules: code that needs a large Qt library (Qt Charts, Qt Positioning) lives in a
// module of its own, loaded with QPluginLoader at its first use, so the library is not loaded before the
// tray icon shows. A module links only Qt and that library; it meets the program through an interface
// header of the layer that uses it (plain data in and out) and is found by file name
// ("lib<name>.so") in the installed folder beside the program's bin/ ("../lib/tessel-calendar/plugins"),
// else the build's own folder. Loaded once and kept for the process; main thread.
class OnDemandModule
{
public:
    // The folders searched, in order.
    [[nodiscard]] static QStringList folders();
    // The module's root object, null (with `error` set) when it is missing or does not load.
    [[nodiscard]] static QObject *instance(const QString &name, QString *error = nullptr);
    // The module's root object as `Interface` (declared with Q_DECLARE_INTERFACE); null when missing or
    // when it does not offer it.
    template <typename Interface>
    [[nodiscard]] static Interface *load(const QString &name, QString *error = nullptr)
    {
        auto *module = qobject_cast<Interface *>(instance(name, error));
        if (!module && error && error->isEmpty())
            *error = QStringLiteral("The module %1 does not offer what the program asks of it.").arg(name);
        return module;
    }

    // For tests: search only `folders` from now on (an empty list brings the usual ones back).
    static void setFoldersForTests(const QStringList &folders);
};

} // namespace tessel
