#include "shell/ProgramStart.h"

int main(int argc, char *argv[])
{
    // The remote engine is not wired in yet: without a data module the login reports that no server was
    // reached.
    return RunQVNStock(argc, argv, {});
}
