// The exercise hooks of the plain viewer: it has no simulation of its own.
#include "viewer.h"

void runOnce() {}
void runEverytime() {}
