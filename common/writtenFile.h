// Finishing a file that was written: every writer of the project (images,
// field files, records, movies) ends its file through here, so that a file
// that was not written whole never passes for a finished one.
#ifndef WRITTEN_FILE_H
#define WRITTEN_FILE_H

#include <cstdio>

// Whether an open file is a regular file: only those are removed after a
// failed write (a device such as /dev/full, or a pipe, never is).
bool isRegularFile(std::FILE* file);

// Closes a file that was being written. Returns whether everything reached
// it: `written` (no write failed so far), no error on the stream, and a close
// that succeeded (buffered data meets a full disk only there). A regular file
// that was not written whole is removed by its name, but only while the name
// still leads to that very file (not through a link); *removed, when given,
// says whether it was.
bool closeWrittenFile(std::FILE* file, const char* filename, bool written,
                      bool* removed = nullptr);

#endif
