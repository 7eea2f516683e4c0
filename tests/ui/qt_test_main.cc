// One QApplication for every window test, made before the first test runs (listing the tests
// needs none).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

// Under the leak checker: what the desktop's libraries keep for the life of the process is not
// the windows' leak (the same list as qt_leaks.supp, which the programs started by the tests
// get).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libdbus-1.so\n"
         "leak:libX11.so\nleak:libxcb.so\nleak:libxkbcommon.so\nleak:libxkbcommon-x11.so\n";
}

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The offscreen platform, also when the program is run by hand rather than by ctest.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
