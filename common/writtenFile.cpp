#include "writtenFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

// A file that openWrittenFile opened under a temporary name and that is not
// closed yet. The device and inode tell it from a later stream that the C
// library happens to place at the same address, should a caller ever close
// the stream some other way.
struct Temporary {
  std::string name;
  dev_t device;
  ino_t inode;
  bool replaces;  // the name led to a file when it was opened
};

std::mutex temporariesMutex;
std::map<std::FILE*, Temporary>& temporaries()
{
  static std::map<std::FILE*, Temporary> files;
  return files;
}

// Creates `name`, whose last six characters are replaced by random ones
// until the name is new, as mkstemp does; but with the permissions that
// fopen gives a new file, 0666 less the umask (and a folder's default ACL),
// which the kernel applies to the mode asked for here.
int createTemporary(std::string& name)
{
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t tail = name.size() - 6;
  for (int attempt = 0; attempt < 100; attempt++) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (std::size_t i = 0; i < 6; i++) name[tail + i] = letters[random[i] % 62];
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Longest base name that keeps ".<base>.XXXXXX" within the 255 bytes that
// a name in a folder may have on the usual file systems.
constexpr std::size_t longestTemporaryBase = 255 - 8;

}  // namespace

std::FILE* openWrittenFile(const char* filename, const char* mode)
{
  if (filename == nullptr || filename[0] == '\0') {
    errno = ENOENT;
    return nullptr;
  }
  struct stat named = {};
  const bool exists = lstat(filename, &named) == 0;
  // Links, devices and FIFOs are written through; a folder makes fopen fail
  // with EISDIR, as it should.
  if (exists && !S_ISREG(named.st_mode)) return std::fopen(filename, mode);

  const std::string name(filename);
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // "folder/": no file name at all; fopen gives the error for it.
  if (base.empty()) return std::fopen(filename, mode);
  // A file that fopen would refuse to write (read-only for this user) is not
  // replaced behind the user's back either.
  if (exists && faccessat(AT_FDCWD, filename, W_OK, AT_EACCESS) != 0) return nullptr;

  std::string temporary = folder + "." + base.substr(0, longestTemporaryBase) + ".XXXXXX";
  const int fd = createTemporary(temporary);
  if (fd < 0) {
    // A writable file in a folder that may not be written: no new name can
    // be made there, so the file is written in place, as fopen does.
    if (exists && (errno == EACCES || errno == EPERM)) return std::fopen(filename, mode);
    return nullptr;
  }
  if (exists) {
    // A replaced file keeps its owner where this user may keep it (the
    // superuser writing a user's file), and its permission bits; set-id
    // bits are not carried over to new contents.
    if (fchown(fd, named.st_uid, named.st_gid) != 0) {
      // Not allowed for another owner: the file becomes this user's, as
      // any new file would.
    }
    fchmod(fd, named.st_mode & 0777);
  }
  struct stat opened = {};
  std::FILE* file = fstat(fd, &opened) == 0 ? fdopen(fd, mode) : nullptr;
  if (!file) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(temporariesMutex);
  temporaries()[file] = Temporary{temporary, opened.st_dev, opened.st_ino, exists};
  return file;
}

bool isRegularFile(std::FILE* file)
{
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

bool closeWrittenFile(std::FILE* file, const char* filename, bool written, bool* removed)
{
  struct stat opened = {};
  const bool regular = fstat(fileno(file), &opened) == 0 && S_ISREG(opened.st_mode);
  std::string temporary;
  bool replaces = false;
  {
    std::lock_guard<std::mutex> lock(temporariesMutex);
    const auto entry = temporaries().find(file);
    if (entry != temporaries().end()) {
      if (regular && entry->second.device == opened.st_dev &&
          entry->second.inode == opened.st_ino) {
        temporary = entry->second.name;
        replaces = entry->second.replaces;
      }
      temporaries().erase(entry);
    }
  }

  written = !std::ferror(file) && written;
  written = std::fflush(file) == 0 && written;
  // A file that replaces another is on the disk before it takes the name,
  // so that a crash of the machine cannot leave the name on an empty or
  // partial file where a good one was (file systems may write the rename
  // before the data). bench_written_files measured the flush on the
  // development machine's disk, quiet to busy, at 0.4 to 6 ms for a 32 KB
  // field file (2.5 to 5 times the write), 3 to 7 ms for a 2 MB one (about
  // twice the write) and 9 to 14 ms for an 800 by 800 PNG (an eighth to a
  // sixth more); the temporary and the rename alone cost about 0.05 ms.
  // That is cheap where a file the user had is at stake, and not where there
  // is none: a new name (a time-stamped picture, a file per step) is not
  // flushed, since a crash can then lose only the new file, never an old
  // one. The folder is not flushed either: a crash may lose the rename,
  // which leaves the old file.
  if (replaces) written = written && fsync(fileno(file)) == 0;
  written = std::fclose(file) == 0 && written;

  if (!temporary.empty()) {
    written = written && std::rename(temporary.c_str(), filename) == 0;
    const bool remove = !written && unlink(temporary.c_str()) == 0;
    if (removed) *removed = remove;
    return written;
  }

  // Opened by fopen (a writable file in a read-only folder, or a stream
  // that openWrittenFile did not open): what was written of a regular file
  // is removed, but only while the name still leads to that very file.
  struct stat named = {};
  const bool remove = !written && regular && lstat(filename, &named) == 0 &&
                      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                      std::remove(filename) == 0;
  if (removed) *removed = remove;
  return written;
}
