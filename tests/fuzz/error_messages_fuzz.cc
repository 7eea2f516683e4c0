// The error-message file QXERROR.MSG: any bytes, any error number.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/error_messages.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& scratch = qx::fuzz::EnterScratchDirectory();
  qx::fuzz::Input input(data, size);
  // The two bytes read as a signed value put the number anywhere from -22768 to 42767 around
  // 10000; an empty input gives 10000.
  const int number = static_cast<int16_t>(input.Short()) + 10000;
  qx::fuzz::WriteBytes("QXERROR.MSG", input.Rest());
  qx::common::SetErrorMessageDirectory(scratch);
  std::ostringstream out;
  qx::common::PrintErrorText(number, out);
  // A fixed number is looked up after the arbitrary one, in the same file and the same stream.
  qx::common::PrintErrorText(10010, out);
  return 0;
}
