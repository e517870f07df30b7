#include "programEnd.h"

#include <cstdlib>

namespace {
EndProgramHook endHook = nullptr;
}

void setEndProgramHook(EndProgramHook hook) { endHook = hook; }

void endProgram(int status)
{
  std::fflush(stdout);
  if (endHook) endHook(status);
  std::exit(status);
}

void failedAssertion(const char* expression, const char* function, const char* file, int line)
{
  std::fflush(stdout);
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expression);
  std::fflush(stderr);
  std::abort();
}
