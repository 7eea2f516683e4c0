#include "datafiles/repair_recovery.h"

#include <optional>

#include "common/numbers.h"
#include "common/user_interface.h"
#include "datafiles/fatal_error.h"
#include "platform/directories.h"
#include "platform/file.h"

namespace qx::datafiles {
namespace {

constexpr char kByteSuffix[] = " byte(s)";

// The size of `path` when it can be opened, as the check opens it; nullopt otherwise.
std::optional<int64_t> SizeWhenOpenable(const std::string& path) {
  platform::Handle handle =
      platform::CreateFile(path, platform::Access::kRead, platform::ShareMode::kReadWrite,
                           platform::Disposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) return std::nullopt;
  const int64_t size = platform::FileSize(handle);
  platform::CloseHandle(handle);
  if (size < 0) return std::nullopt;
  return size;
}

void AskOrEnd(const common::TemporaryFileFacts& facts) {
  if (!common::Ui().AskRestoreTemporaryFile(facts)) EndProgramFromData(kExitRepairDeclined);
}

// Puts NAME.IX~ in place of NAME.IX when it is there.
void PutIndexBack(const std::string& base) {
  const std::string saved = base + ".IX~";
  const std::string index = base + ".IX";
  if (!platform::FileExists(saved)) return;
  if (platform::FileExists(index)) platform::DeleteFile(index);
  platform::MoveFile(saved, index);
}

}  // namespace

std::string FileSizeText(int64_t size) {
  return common::FormatWholeMoney(0, static_cast<long double>(size));
}

void CheckSavedDataFile(std::string_view name) {
  const std::string base(name);
  const std::string saved = base + ".SAV";
  const std::string data = base + ".DAT";
  const std::optional<int64_t> saved_size = SizeWhenOpenable(saved);
  const std::optional<int64_t> data_size = SizeWhenOpenable(data);
  if (!saved_size || !data_size) return;
  AskOrEnd(
      {saved, FileSizeText(*saved_size) + kByteSuffix, FileSizeText(*data_size) + kByteSuffix});
  // The old data file goes only when the copy can take its place; if it cannot be deleted, the
  // open goes on with it and NAME.SAV stays for another try.
  if (platform::FileExists(saved) && platform::FileExists(data) && platform::DeleteFile(data)) {
    platform::MoveFile(saved, data);
  }
  PutIndexBack(base);
}

void CheckSavedIndexFile(std::string_view name) {
  const std::string base(name);
  const std::optional<int64_t> saved_size = SizeWhenOpenable(base + ".IX~");
  if (!saved_size) return;
  const int64_t index_size = SizeWhenOpenable(base + ".IX").value_or(0);
  AskOrEnd({base + ".IX~", FileSizeText(*saved_size), FileSizeText(index_size)});
  PutIndexBack(base);
}

void RecoverInterruptedRepair(std::string_view name) {
  CheckSavedDataFile(name);
  CheckSavedIndexFile(name);
}

}  // namespace qx::datafiles
