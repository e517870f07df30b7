// Writing a file by name so that the name never leads to a part of a file.
//
// openWrittenFile(name) opens a new temporary file in the same folder as the
// name (".<base name>.XXXXXX"), and closeWrittenFile(file, name, written)
// renames it over the name once every byte is written and the file is
// closed. Until then the name keeps leading to the old file, if there was
// one, or to nothing: a failure, or a kill at any point, leaves the old file
// or the whole new one, never a part. A failure that the program sees also
// removes the temporary file.
//
// A name that a rename must not replace is written through directly, as
// fopen would: a symbolic link (the file it leads to is written), a device
// such as /dev/null or /dev/full, or a FIFO. What was written of such a
// file is never removed.
//
// Every writer of the project (images, field files, records, movies) opens
// and finishes its files through here, so that a file that was not written
// whole never passes for a finished one.
#ifndef WRITTEN_FILE_H
#define WRITTEN_FILE_H

#include <cstdio>

// Opens `filename` for writing with the stdio `mode` ("wb" or "w"), as
// described above. Returns null, with errno set, when the file cannot be
// created (a missing or read-only folder, say).
std::FILE* openWrittenFile(const char* filename, const char* mode = "wb");

// Whether an open file is a regular file.
bool isRegularFile(std::FILE* file);

// Closes a file that was being written. Returns whether everything reached
// it: `written` (no write failed so far), no error on the stream, a close
// that succeeded (buffered data meets a full disk only there) and, for a
// file opened by openWrittenFile through a temporary name, the rename over
// `filename`. A temporary file that is not renamed is removed; *removed,
// when given, says whether a partly written file was removed. A regular file
// opened some other way and not written whole is removed by its name, but
// only while the name still leads to that very file (not through a link).
bool closeWrittenFile(std::FILE* file, const char* filename, bool written,
                      bool* removed = nullptr);

#endif
