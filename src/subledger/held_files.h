// The information files (APINFO.DAT, ARINFO.DAT) are shared with the suite's own programs, which
// may hold one open without sharing for a moment while they rewrite it. Reading and writing them
// waits for such a holder for a while before it gives up with an error naming the file.
#ifndef QX_SUBLEDGER_HELD_FILES_H_
#define QX_SUBLEDGER_HELD_FILES_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "datafiles/flat_file.h"

namespace qx::subledger {

// How long a held information file is waited for, unless SetHeldFilePatience says otherwise.
inline constexpr std::chrono::milliseconds kHeldFilePatience{5000};

// Sets how long the calls below wait for a held file (tests shorten it); returns the previous
// value.
std::chrono::milliseconds SetHeldFilePatience(std::chrono::milliseconds patience);

// ReadFlatFile, tried again while another program holds the file, for up to the patience. Throws
// FlatFileError as ReadFlatFile does, or naming the file as held when the patience runs out.
datafiles::FlatFileContents ReadHeldFlatFile(const std::string& path, size_t record_length);

// WriteFlatFile, tried again while another program holds the file, for up to the patience.
// Throws FlatFileError as WriteFlatFile does, or naming the file as held when the patience runs
// out.
void WriteHeldFlatFile(const std::string& path, size_t record_length,
                       const std::vector<datafiles::FlatRecord>& records);

}  // namespace qx::subledger

#endif  // QX_SUBLEDGER_HELD_FILES_H_
