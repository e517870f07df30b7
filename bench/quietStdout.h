// QUIET_STDOUT: standard output goes to /dev/null while one lives, so that
// a writer's progress lines do not interleave with a benchmark's table.
#ifndef QUIET_STDOUT_H
#define QUIET_STDOUT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class QUIET_STDOUT {
public:
  QUIET_STDOUT()
  {
    std::fflush(stdout);
    _console = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
  }
  ~QUIET_STDOUT()
  {
    std::fflush(stdout);
    dup2(_console, 1);
    close(_console);
  }
  QUIET_STDOUT(const QUIET_STDOUT&) = delete;
  QUIET_STDOUT& operator=(const QUIET_STDOUT&) = delete;

private:
  int _console;
};

#endif
