// Shared reporting helpers of the toolkit.
//
// - TOOLKIT_ASSERT(expr): a precondition check that is never compiled out,
//   whatever the build type (NDEBUG included). A failure prints
//     <source file>:<line>: <function>: Assertion `<expr>' failed.
//   on standard error, in the form of the C library's assert, with the
//   source file's base name, and aborts.
// - PRINT_LOCATION_LINE(): the line "<source file> <function> <line> : " on
//   standard output, flushed, that precedes several error messages.
// - endProgram(status): every place where the toolkit gives up on the whole
//   program after a file failure ends here, so that tests and fuzzers have
//   one function to watch (see setEndProgramHook).
#ifndef PROGRAM_END_H
#define PROGRAM_END_H

#include <cstdio>

// Ends the process with the given status after flushing standard output.
// If a hook is installed it is called first; a hook that returns does not
// stop the end of the process.
[[noreturn]] void endProgram(int status);

// Installs a function that endProgram calls before it exits (pass nullptr
// to remove it). Meant for tests and fuzzers, e.g. a hook that longjmps or
// throws out of a harness.
using EndProgramHook = void (*)(int status);
void setEndProgramHook(EndProgramHook hook);

// Prints the failed-assertion report and aborts.
[[noreturn]] void failedAssertion(const char* expression, const char* function, const char* file,
                                  int line);

#define TOOLKIT_ASSERT(expr) \
  ((expr) ? static_cast<void>(0) : ::failedAssertion(#expr, __func__, __FILE_NAME__, __LINE__))

#define PRINT_LOCATION_LINE() \
  (std::printf("%s %s %d : \n", __FILE_NAME__, __func__, __LINE__), std::fflush(stdout))

#endif
