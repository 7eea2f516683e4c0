// Opening a table, and checking it as `qxisam check` does, on arbitrary data, index and dialog
// bytes; a table that opens is read, searched and changed a little, as a station would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "isam/engine.h"
#include "isam/file_block.h"
#include "isam/table_check.h"

namespace {

namespace isam = qx::isam;

constexpr int32_t kMaxRecordLength = 6000;  // what the access layer opens at most
constexpr int32_t kRecordsRead = 64;

// Reads up to 64 records, looks up the key in each of up to 8 indexes, then, under the file lock,
// adds a zeroed record with the key in index 1 and removes both again.
void UseOpenTable(isam::DataFileHandle handle, std::string_view key) {
  isam::FileBlockInfo info;
  isam::GetFileBlockInfo(handle, &info);
  // A record length outside 1..6000, such as 0 or 6001, ends the use before the buffer is sized
  // from it.
  if (!isam::EngineStatus.ok || info.record_length <= 0 ||
      info.record_length > kMaxRecordLength) {
    return;
  }
  std::vector<uint8_t> record(static_cast<size_t>(info.record_length));
  // Record numbers start at 1; the bound is the smaller of records_allocated and 64.
  for (int32_t n = 1; n <= info.records_allocated && n <= kRecordsRead; ++n) {
    isam::GetRecord(handle, n, record.data(), false);
  }
  for (int k = 1; k <= info.key_count && k <= 8; ++k) {
    int32_t reference = 0;
    isam::FindKey(handle, k, &reference, key);
  }
  // A refused lock returns before any change and without an unlock.
  isam::LockFileBlock(handle);
  if (!isam::EngineStatus.ok) return;
  std::fill(record.begin(), record.end(), 0);
  int32_t reference = 0;
  isam::AddRecord(handle, &reference, record.data());
  // The key is deleted with the same reference it was added under, and only when the table has an
  // index.
  if (isam::EngineStatus.ok && info.key_count > 0) {
    isam::AddKey(handle, 1, reference, key);
    isam::DeleteKey(handle, 1, reference, key);
  }
  if (isam::EngineStatus.ok) isam::DeleteRecord(handle, reference);
  isam::UnlockFileBlock(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::fuzz::EnterScratchDirectory();
  qx::fuzz::Input input(data, size);
  const uint8_t mode = input.Byte();
  // The input is the mode byte, the key up to a newline, the data bytes and index bytes each ended
  // by QXSEP, then the dialog bytes.
  const std::string_view key = input.Piece("\n");
  qx::fuzz::WriteBytes("T.DAT", input.Piece("QXSEP"));
  qx::fuzz::WriteBytes("T.IX", input.Piece("QXSEP"));
  qx::fuzz::WriteBytes("T.DIA", input.Rest());

  // The check runs before the engine starts, on the files just written.
  isam::CheckTable("T");
  const bool network = (mode & 1) != 0;
  // Bit 0 of the mode byte chooses network mode; bit 1 goes to the open's last argument.
  if (isam::InitEngine(network ? isam::kNetworkMode : isam::kSingleUserMode, 8) == 0) return 0;
  isam::DataFileHandle handle = nullptr;
  isam::OpenFileBlock(&handle, "T", network, (mode & 2) != 0);
  if (isam::EngineStatus.ok) {
    UseOpenTable(handle, key.substr(0, 100));
    isam::CloseFileBlock(&handle);
  }
  isam::ExitEngine();
  return 0;
}
