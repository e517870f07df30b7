// The exercise hooks of the plain viewer, which has no simulation of its own.
// They are weak definitions: a program that defines its own runOnce or
// runEverytime (or both) uses those instead.
#include "viewer.h"

__attribute__((weak)) void runOnce() {}
__attribute__((weak)) void runEverytime() {}
// The exercise's look at its command line before the window: nothing to do.
__attribute__((weak)) void runArguments() {}
