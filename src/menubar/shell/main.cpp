/*
 * Passes the program's arguments to Entry::main and exits with its result.
 */
#include "menubar/shell/Entry.h"

int main(int argc, char **argv)
{
    return tessel::menubar::Entry::main(argc, argv);
}
