#pragma once

// Several test classes share one test program, one program per source folder: each source's QTEST_MAIN
// (or QTEST_GUILESS_MAIN, QTEST_APPLESS_MAIN) registers its class here instead of defining main(), and
// the program runs the one class its first argument names, exactly as that class's own program would
// have (the same application object, initMain() and source path). CTest still runs every class as its
// own test, in its own process. The build puts this header in front of every bundled test source, so
// the sources keep their plain QTEST_MAIN lines. Registration happens during static initialisation;
// nothing here is touched from more than one thread.

#include <QString>
#include <QStringList>
#include <QtTest/qtest.h>

namespace tessel::test {

class TestBundle
{
public:
    using Runner = int (*)(int argc, char *argv[]);

    // Registers the test class defined in `sourceFile` (its base name, such as "tst_Foo", names it).
    static bool add(const char *sourceFile, Runner run);
    // Runs the class named by argv[1] with the remaining arguments; lists the classes when none or an
    // unknown one is named.
    static int run(int argc, char *argv[]);
    // The arguments that select the running class again in a child of this program ({} when the
    // program holds a single class of its own).
    [[nodiscard]] static QStringList selfArguments();
};

} // namespace tessel::test

// Qt's QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN all expand to this wrapper: the same body,
// as a registered function rather than main().
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    static int tesselBundledMain_##TestObject(int argc, char *argv[])                                        \
    {                                                                                                        \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    [[maybe_unused]] static const bool tesselBundledClass_##TestObject =                                     \
        ::tessel::test::TestBundle::add(__FILE__, &tesselBundledMain_##TestObject);
