// What the tests of the data layer share: a company directory made current, the scripted
// user-interface port, the engine started in network mode as an import starts it, and small
// helpers for key blocks, program ends and bytes written by hand.
#ifndef QX_TESTS_SUPPORT_DATA_TEST_SUPPORT_H_
#define QX_TESTS_SUPPORT_DATA_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/error_messages.h"
#include "common/user_interface.h"
#include "datafiles/data_access.h"
#include "isam/engine.h"
#include "isam/lock_registry.h"
#include "support/scratch_directory.h"

namespace qx::testing {

// A key-descriptor block from (key length, allows duplicates) pairs.
inline isam::KeyBlock Keys(std::initializer_list<std::pair<int, int>> keys) {
  isam::KeyBlock block{};
  size_t i = 0;
  for (const auto& [length, duplicates] : keys) {
    block[i++] = static_cast<uint8_t>(length);
    block[i++] = static_cast<uint8_t>(duplicates);
  }
  return block;
}

// The exit code `run` ends the program with, or -1 when it returns.
template <typename Run>
int ExitCodeOf(Run&& run) {
  try {
    run();
  } catch (const common::ProgramEnd& end) {
    return end.exit_code();
  }
  return -1;
}

inline void PutLe32(std::string& bytes, size_t offset, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
}

inline void PutLe16(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

inline int32_t GetLe32(std::string_view bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return static_cast<int32_t>(value);
}

// A length byte and the text, as a string[N] field starts.
inline void PutShortString(std::string& bytes, size_t offset, std::string_view text) {
  bytes[offset] = static_cast<char>(text.size());
  bytes.replace(offset + 1, text.size(), text);
}

// Starts the engine as an import does: network mode with 500 page buffers.
inline int StartEngine() { return isam::InitEngine(isam::kNetworkMode, 500); }

// The environment of one test: see the file comment. Lock waits are cut to a single attempt, so
// that the 900 retries of a conflict take no time; the retry rule itself is unchanged.
class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    common::SetErrorMessageDirectory(dir_.path());
    isam::SetLockTiming(0, 0);
    ASSERT_GT(StartEngine(), 0);
    datafiles::SetSaveMode(false);
    datafiles::SetFlushAfterUpdate(false);
    datafiles::SetStatusTextHook(nullptr);
    datafiles::SetOpenFailureHook(nullptr);
  }

  void TearDown() override {
    if (isam::EngineInitialised()) isam::ExitEngine();
    isam::SetLockTiming(isam::kDefaultRetryDelay, isam::kDefaultRetryTotal);
    common::SetErrorMessageDirectory("");
    datafiles::SetSaveMode(true);
    datafiles::SetFlushAfterUpdate(true);
    datafiles::SetOpenFailureHook(nullptr);
  }

  std::vector<std::string> Errors() const {
    return ui_.Texts(common::ScriptedUserInterface::Kind::kError);
  }
  std::vector<std::string> Questions() const {
    return ui_.Texts(common::ScriptedUserInterface::Kind::kQuestion);
  }

  ScratchDirectory dir_{ScratchDirectory::Enter::kYes};
  common::ScriptedUserInterface ui_;
  common::ScopedUserInterface scoped_ui_{&ui_};
};

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_DATA_TEST_SUPPORT_H_
