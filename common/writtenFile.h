// Writing a file by name so that the name never leads to a part of a file.
//
// openWrittenFile(name) opens a new temporary file in the same folder as the
// name (".<base name>.XXXXXX"), and closeWrittenFile(file, name, written)
// renames it over the name once every byte is written and the file is
// closed; a file that replaces another is flushed to the disk (fsync) first. Until then the name keeps leading to the
// old file, if there was one, or to nothing: a failure, or a kill at any
// point, leaves the old file or the whole new one, never a part. A failure
// that the program sees also removes the temporary file; a kill leaves it
// behind, under its dot name.
//
// The new file gets the permissions fopen would give it (0666 less the
// umask), or those of the file it replaces, whose owner it keeps where the
// user may set it. A file that this user may not write is refused (errno
// EACCES), as fopen refuses it. A writable file in a folder that may not be
// written cannot get a new name there: it is written in place, as fopen
// would, and removed if it cannot be written whole.
//
// A name that a rename must not replace is written through directly, as
// fopen would: a symbolic link (the file it leads to is written), a device
// such as /dev/null or /dev/full, or a FIFO (opening it waits for a reader,
// as fopen does). What was written of such a file is never removed. A
// replaced file is a new file: other hard links to the old one keep the old
// contents.
//
// Every writer of the project (images, field files, records, movies) opens
// and finishes its files through here, so that a file that was not written
// whole never passes for a finished one. Both functions may be called from
// several threads at once.
#ifndef WRITTEN_FILE_H
#define WRITTEN_FILE_H

#include <cstdio>

// Opens `filename` for writing with the stdio `mode` ("wb" or "w"), as
// described above. Returns null, with errno set, when the file cannot be
// created (a missing or read-only folder, a name that is a folder, say).
std::FILE* openWrittenFile(const char* filename, const char* mode = "wb");

// Whether an open file is a regular file.
bool isRegularFile(std::FILE* file);

// Closes a file that was being written. Returns whether everything reached
// it: `written` (no write failed so far), no error on the stream, a close
// that succeeded (buffered data meets a full disk only there) and, for a
// file opened by openWrittenFile through a temporary name, the rename over
// `filename`. A temporary file that is not renamed is removed, and the name
// still leads to the old file if there was one; *removed, when given, says
// whether a partly written file was removed (the temporary one, or a file
// written in place). A regular file opened some other way and not written
// whole is removed by its name, but only while the name still leads to that
// very file (not through a link).
bool closeWrittenFile(std::FILE* file, const char* filename, bool written, bool* removed = nullptr);

#endif
