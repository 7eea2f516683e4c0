// The one patience guard of the tests: how long a held information file is waited for, set for
// the life of a scope and then put back.
#ifndef QX_TESTS_SUPPORT_PATIENCE_H_
#define QX_TESTS_SUPPORT_PATIENCE_H_

#include <chrono>

#include "subledger/held_files.h"

namespace qx::testing {

class ScopedHeldFilePatience {
 public:
  explicit ScopedHeldFilePatience(std::chrono::milliseconds patience)
      : previous_(subledger::SetHeldFilePatience(patience)) {}
  ~ScopedHeldFilePatience() { subledger::SetHeldFilePatience(previous_); }
  ScopedHeldFilePatience(const ScopedHeldFilePatience&) = delete;
  ScopedHeldFilePatience& operator=(const ScopedHeldFilePatience&) = delete;

 private:
  std::chrono::milliseconds previous_;
};

}  // namespace qx::testing

#endif  // QX_TESTS_SUPPORT_PATIENCE_H_
