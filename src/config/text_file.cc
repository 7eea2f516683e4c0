#include "config/text_file.h"

#include <algorithm>

#include "platform/file.h"

namespace qx::config {

namespace {

namespace pf = qx::platform;

// ReadFile and WriteFile move at most this many bytes per call.
constexpr uint32_t kChunk = 1 << 20;

// The name a new content is written under before it replaces the file.
constexpr char kBesideSuffix[] = ".new";

pf::Handle OpenForReading(const std::string& path, int attempts) {
  for (int attempt = 0; attempt < std::max(attempts, 1); ++attempt) {
    pf::Handle handle = pf::CreateFile(path, pf::Access::kRead, pf::ShareMode::kReadWrite,
                                       pf::Disposition::kOpenExisting);
    if (handle != pf::kInvalidHandle || pf::LastError() != kRetryOpenError) return handle;
  }
  return pf::kInvalidHandle;
}

bool ReadAll(pf::Handle handle, std::string* content) {
  std::string chunk(kChunk, '\0');
  for (;;) {
    uint32_t done = 0;
    if (!pf::ReadFile(handle, chunk.data(), kChunk, &done)) return false;
    if (done == 0) return true;
    content->append(chunk.data(), done);
  }
}

bool WriteAll(pf::Handle handle, const std::string& content) {
  for (size_t written = 0; written < content.size();) {
    uint32_t count = static_cast<uint32_t>(std::min<size_t>(content.size() - written, kChunk));
    uint32_t done = 0;
    if (!pf::WriteFile(handle, content.data() + written, count, &done) || done == 0) return false;
    written += done;
  }
  return true;
}

// Writes `content` as the whole of the new file `beside` and forces it to the disk; false with
// *failure set when any step fails.
bool WriteBeside(const std::string& beside, const std::string& content, uint32_t* failure) {
  pf::Handle handle = pf::CreateFile(beside, pf::Access::kReadWrite, pf::ShareMode::kExclusive,
                                     pf::Disposition::kCreateAlways);
  if (handle == pf::kInvalidHandle) {
    *failure = pf::LastError();
    return false;
  }
  bool written = WriteAll(handle, content) && pf::FlushFileBuffers(handle);
  if (!written) *failure = pf::LastError();
  if (!pf::CloseHandle(handle) && written) {
    *failure = pf::LastError();
    written = false;
  }
  return written;
}

}  // namespace

std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(content.substr(start));
      break;
    }
    lines.emplace_back(content.substr(start, end - start));
    // A lone CR ends a line as LF does: files edited on old Macintosh-style tools still load
    // line by line instead of as one long line.
    start = end + (content.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::optional<std::string> ReadTextFile(const std::string& path, int attempts, uint32_t* error) {
  pf::Handle handle = OpenForReading(path, attempts);
  bool read = handle != pf::kInvalidHandle;
  std::string content;
  if (read) {
    read = ReadAll(handle, &content);
    uint32_t read_error = pf::LastError();
    pf::CloseHandle(handle);
    if (!read && error != nullptr) *error = read_error;
  } else if (error != nullptr) {
    *error = pf::LastError();
  }
  if (!read) return std::nullopt;
  return content;
}

bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines,
                   std::string* error) {
  std::string content;
  for (const std::string& line : lines) content.append(line).append("\r\n");
  // The new content is written beside the file and then put in its place in one step, so a
  // write that fails half-way leaves the old file whole.
  const std::string beside = path + kBesideSuffix;
  uint32_t failure = 0;
  if (!WriteBeside(beside, content, &failure) || !pf::ReplaceFile(beside, path)) {
    if (failure == 0) failure = pf::LastError();
    pf::DeleteFile(beside);
    if (error != nullptr) *error = SystemErrorText(failure);
    return false;
  }
  return true;
}

std::string SystemErrorText(uint32_t error) {
  switch (error) {
    case pf::kErrorFileNotFound:
      return "The system cannot find the file specified.";
    case pf::kErrorPathNotFound:
      return "The system cannot find the path specified.";
    case pf::kErrorTooManyOpenFiles:
      return "The system cannot open the file.";
    case pf::kErrorAccessDenied:
      return "Access is denied.";
    case pf::kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case pf::kErrorLockViolation:
      return "The process cannot access the file because another process has locked a portion "
             "of the file.";
    case pf::kErrorWriteFault:
      return "The system cannot write to the specified device.";
    case pf::kErrorDiskFull:
      return "There is not enough space on the disk.";
    default:
      return "System error, code: " + std::to_string(error) + ".";
  }
}

}  // namespace qx::config
