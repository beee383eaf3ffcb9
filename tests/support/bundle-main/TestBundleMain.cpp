// The main() of a folder's test program: runs the registered test class its first argument names.
#include "support/TestBundle.h"

int main(int argc, char *argv[])
{
    return tessel::test::TestBundle::run(argc, argv);
}
