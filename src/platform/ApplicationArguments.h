#pragma once

#include <QByteArray>

#include <vector>

namespace tessel {

// The arguments the application object is made with: the process's own, then "-platform <plugin>" when
// a platform plugin was chosen (`DisplayPlatform`) and the arguments name none of their own. So the
// choice holds for this process alone: Qt reads it and takes it out of the arguments, and no program
// this one starts (the desktop opener, the browser it opens, a relaunch) inherits it. Qt keeps a
// reference to the count and the list and removes what it reads, so one of these is made on the main
// thread just before the application object and outlives it.
class ApplicationArguments
{
public:
    // `platform` empty: the arguments as given.
    ApplicationArguments(int argc, char **argv, const QByteArray &platform);
    ApplicationArguments(const ApplicationArguments &) = delete;
    ApplicationArguments &operator=(const ApplicationArguments &) = delete;

    [[nodiscard]] int &count() { return m_count; }
    // Ends with a null pointer, as a process's own list does.
    [[nodiscard]] char **values() { return m_values.data(); }

private:
    QByteArray m_switch = QByteArrayLiteral("-platform");
    QByteArray m_platform;
    std::vector<char *> m_values;
    int m_count = 0;
};

} // namespace tessel
