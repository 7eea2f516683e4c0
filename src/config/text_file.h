// Whole-file reading and writing of the settings files: code page 874 text, read whole and
// split into lines, written whole with CR LF line ends and no byte-order mark.
#ifndef QX_CONFIG_TEXT_FILE_H_
#define QX_CONFIG_TEXT_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::config {

// The error number on which an open of a settings file is tried again: the file is briefly
// held by another program of the suite.
inline constexpr uint32_t kRetryOpenError = 255;

// The lines of `content`. CR LF, LF and a lone CR each end a line; the last line needs no line
// end. Bytes are kept as they are, NUL included.
std::vector<std::string> SplitLines(std::string_view content);

// The whole content of the file `path`, or nullopt when it cannot be opened or read, with the
// Windows error number in *error when `error` is given. An open failing with kRetryOpenError is
// tried again, at most `attempts` times in all.
std::optional<std::string> ReadTextFile(const std::string& path, int attempts,
                                        uint32_t* error = nullptr);

// Replaces the file `path` by `lines`, each followed by CR LF. They are written to `path`.new
// first, which then takes the file's place, so a failure leaves the old file whole. On failure
// returns false and sets *error to the file system's error text.
bool WriteTextFile(const std::string& path, const std::vector<std::string>& lines,
                   std::string* error);

// The file system's text for a Windows error number of the platform layer.
std::string SystemErrorText(uint32_t error);

}  // namespace qx::config

#endif  // QX_CONFIG_TEXT_FILE_H_
