// The entries of a VECTOR or MATRIX record, read through the toolkit's one
// counted reader (binaryFile.h), with the record readers' wording of what is
// wrong with a damaged record.
#ifndef BINARY_RECORD_H
#define BINARY_RECORD_H

#include "binaryFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace binaryRecord {

// Reads count doubles (count >= 0), each rounded to the nearest float. On a
// short stream it returns false, leaves entries empty and describes the
// shortfall in problem.
inline bool readEntries(std::FILE* file, std::int64_t count, std::unique_ptr<float[]>& entries,
                        std::string& problem)
{
  const binaryFile::ValuesRead read = binaryFile::readValues(file, count, entries);
  switch (read.outcome) {
    case binaryFile::ValuesRead::complete: return true;
    case binaryFile::ValuesRead::tooFewLeft:
      problem = "its count announces " + std::to_string(count) + " entries but only " +
                std::to_string(read.found) + " follow";
      return false;
    case binaryFile::ValuesRead::endedEarly:
      problem = "only " + std::to_string(read.found) + " of its " + std::to_string(count) +
                " entries follow";
      return false;
  }
  return false;
}

}  // namespace binaryRecord

#endif
