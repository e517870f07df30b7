#include "writtenFile.h"

#include <sys/stat.h>

bool isRegularFile(std::FILE* file)
{
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

bool closeWrittenFile(std::FILE* file, const char* filename, bool written, bool* removed)
{
  struct stat opened = {};
  const bool regular = fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
  written = !std::ferror(file) && written;
  written = std::fclose(file) == 0 && written;
  struct stat named = {};
  const bool remove = !written && regular && lstat(filename, &named) == 0 &&
                      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                      std::remove(filename) == 0;
  if (removed) *removed = remove;
  return written;
}
