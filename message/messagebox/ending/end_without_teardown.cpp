/*
 * Flushes stdio first, because _Exit may drop buffered output.
 */
#include "ending/end_without_teardown.h"

#include <cstdio>
#include <cstdlib>

void endWithoutTeardown([[maybe_unused]] int status)
{
#ifndef BREVANTO_FULL_TEARDOWN
    std::fflush(nullptr);
    std::_Exit(status);
#endif
}
