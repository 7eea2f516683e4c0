#include "platform/process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace qx::platform {

bool StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  // Built before the fork, so the child does no allocation of its own.
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  // The program is started by a short-lived intermediate child, which ends at once and is
  // reaped here; the program itself is then adopted by init, which reaps it in its turn. This
  // needs no SIGCHLD handler, which would disturb the GUI toolkit's own.
  pid_t intermediate = ::fork();
  if (intermediate == -1) return false;
  if (intermediate == 0) {
    pid_t program = 0;
    int result =
        ::posix_spawnp(&program, arguments[0], nullptr, nullptr, arguments.data(), environ);
    ::_exit(result == 0 ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(intermediate, &status, 0) == -1) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OpenWithDefaultViewer(const std::string& path) { return StartDetached({"xdg-open", path}); }

}  // namespace qx::platform
