#include "writtenFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

// The temporary name of every file that openWrittenFile opened under one and
// that is not closed yet.
std::mutex temporariesMutex;
std::map<std::FILE*, std::string>& temporaries()
{
  static std::map<std::FILE*, std::string> names;
  return names;
}

// The permissions that fopen would give a new file: 0666 less the umask,
// read without changing it (from /proc where it is there).
mode_t newFileMode()
{
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, status))
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

}  // namespace

std::FILE* openWrittenFile(const char* filename, const char* mode)
{
  struct stat named = {};
  const bool exists = lstat(filename, &named) == 0;
  if (exists && !S_ISREG(named.st_mode)) return std::fopen(filename, mode);

  const std::string name(filename);
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string temporary = folder + "." + base + ".XXXXXX";

  const int fd = mkstemp(&temporary[0]);
  if (fd < 0) return nullptr;
  // A replaced file keeps its permissions; a new one gets fopen's.
  fchmod(fd, exists ? (named.st_mode & 07777) : newFileMode());
  std::FILE* file = fdopen(fd, mode);
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(temporariesMutex);
  temporaries()[file] = temporary;
  return file;
}

bool isRegularFile(std::FILE* file)
{
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

bool closeWrittenFile(std::FILE* file, const char* filename, bool written, bool* removed)
{
  std::string temporary;
  {
    std::lock_guard<std::mutex> lock(temporariesMutex);
    const auto entry = temporaries().find(file);
    if (entry != temporaries().end()) {
      temporary = entry->second;
      temporaries().erase(entry);
    }
  }

  struct stat opened = {};
  const bool regular = fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
  written = !std::ferror(file) && written;
  written = std::fflush(file) == 0 && written;
  // On the disk before it takes the name, so that a crash of the machine
  // cannot leave the name on an empty file either.
  if (!temporary.empty()) written = fsync(fileno(file)) == 0 && written;
  written = std::fclose(file) == 0 && written;

  if (!temporary.empty()) {
    written = written && std::rename(temporary.c_str(), filename) == 0;
    const bool remove = !written && std::remove(temporary.c_str()) == 0;
    if (removed) *removed = remove;
    return written;
  }

  struct stat named = {};
  const bool remove = !written && regular && lstat(filename, &named) == 0 &&
                      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                      std::remove(filename) == 0;
  if (removed) *removed = remove;
  return written;
}
