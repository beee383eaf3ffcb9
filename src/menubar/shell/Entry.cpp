#include "menubar/shell/Entry.h"

#include "menubar/shell/DiagConfig.h"
#include "menubar/shell/StatsConfig.h"

#include <QApplication>

namespace tessel::menubar::Entry {

namespace {
QStringList &storedArgs()
{
    static QStringList list;
    return list;
}
QApplication *&storedApp()
{
    static QApplication *application = nullptr;
    return application;
}
} // namespace

const QStringList &args() { return storedArgs(); }
QApplication *app() { return storedApp(); }

int main(int argc, char **argv)
{
    // The diagnostics kits learn who hosts them before anything can log or count.
    DiagConfig::install();
    StatsConfig::install();
    for (int i = 0; i < argc; ++i)
        storedArgs().append(QString::fromLocal8Bit(argv[i]));
    static QApplication application(argc, argv);
    storedApp() = &application;
    return application.exec();
}

} // namespace tessel::menubar::Entry
