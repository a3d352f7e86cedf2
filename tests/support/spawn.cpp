#include "support/spawn.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace testsupport {

pid_t SpawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

int WaitProcess(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (r != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<int> RunProcesses(const std::vector<std::vector<std::string>>& argvs) {
  std::vector<pid_t> pids;
  for (const auto& argv : argvs) pids.push_back(SpawnProcess(argv));
  std::vector<int> codes;
  for (pid_t pid : pids) codes.push_back(WaitProcess(pid));
  return codes;
}

}  // namespace testsupport
