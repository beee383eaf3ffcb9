#include "support/TestBundle.h"

#include <QFileInfo>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace tessel::test {

namespace {

std::map<std::string, TestBundle::Runner> &registry()
{
    static std::map<std::string, TestBundle::Runner> classes;
    return classes;
}

// Set once the class's run has returned. A process that ends before then (the code under test called
// exit()) did not run all of its tests, whatever status it ends with.
std::atomic<bool> classFinished{false};

void failUnlessFinished()
{
    if (classFinished.load()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "FAIL!  : the test program ended before its tests did: exit() was called\n");
    std::fflush(stderr);
    std::_Exit(1);
}

// The class this process runs, for children started to run it again.
QString &selected()
{
    static QString name;
    return name;
}

std::string baseName(const char *sourceFile)
{
    std::string name(sourceFile);
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
    return name;
}

} // namespace

bool TestBundle::add(const char *sourceFile, Runner run)
{
    const std::string name = baseName(sourceFile);
    if (!registry().emplace(name, run).second) {
        std::fprintf(stderr, "test bundle: two classes are registered as %s\n", name.c_str());
        std::abort();
    }
    return true;
}

int TestBundle::run(int argc, char *argv[])
{
    const auto found = argc >= 2 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest arguments...]\ntests in this program:\n",
                     argc >= 1 ? argv[0] : "tests");
        for (const auto &entry : registry())
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    }
    selected() = QString::fromStdString(found->first);
    // The class sees the arguments its own program would have seen: the program's path, then its own.
    argv[1] = argv[0];
    // QtTest itself ends the process after it has listed the functions or data tags, or shown its help.
    bool listing = false;
    for (int i = 2; i < argc; ++i)
        for (const char *option : {"-functions", "-datatags", "-help", "--help"})
            listing = listing || std::strcmp(argv[i], option) == 0;
    if (!listing) std::atexit(failUnlessFinished);
    const int status = found->second(argc - 1, argv + 1);
    classFinished = true;
    return status;
}

QStringList TestBundle::selfArguments()
{
    return selected().isEmpty() ? QStringList{} : QStringList{selected()};
}

} // namespace tessel::test
