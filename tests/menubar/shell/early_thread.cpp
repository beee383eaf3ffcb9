// Starts a thread before its application object, as the program must never do, and ends. The launch
// tests preload the thread watch into it first: a watch that does not report this thread could not
// report one of the program's either.
#include <QCoreApplication>

#include <thread>

int main(int argc, char **argv)
{
    std::thread early([] {});
    early.join();
    QCoreApplication application(argc, argv);
    return 0;
}
