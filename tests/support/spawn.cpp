/*
 * Starts child programs with posix_spawn and collects their exit codes, singly or as a group held
 * at a gate. The gate is a pipe that the group's children get as standard input: nothing is
 * written to it, so a read blocks until the parent closes the write end. Start makes the pipe on
 * first use, and Wait opens the gate before it reaps, then leaves the group ready for a new round.
 */
#include "support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/testroot.h"

extern char** environ;

namespace testsupport {

namespace {

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal may interrupt the wait while the child still runs, so only other errors give up.
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

}  // namespace

std::string HelperPath(const std::string& name) { return BinDir() + "/" + name; }

ProcessGroup::~ProcessGroup() { Wait(); }

bool ProcessGroup::Start(const std::string& program, const std::vector<std::string>& args) {
  if (gateRead_ < 0) {
    int fds[2];
    // Close-on-exec keeps the write end out of the children; a copy held there would stop the end
    // of file from arriving.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    gateRead_ = fds[0];
    gateWrite_ = fds[1];
  }
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers reach into words, which must not change from here on.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, gateRead_, STDIN_FILENO);  // dup2 clears close-on-exec
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pids_.push_back(pid);
  return true;
}

void ProcessGroup::Release() {
  if (gateWrite_ >= 0) close(gateWrite_);
  gateWrite_ = -1;
}

std::vector<int> ProcessGroup::Wait() {
  // Children blocked at the gate would never exit, and the reaping below would hang.
  Release();
  std::vector<int> result;
  for (pid_t pid : pids_) result.push_back(Reap(pid));
  pids_.clear();
  if (gateRead_ >= 0) close(gateRead_);
  // Makes the next Start create a new pipe.
  gateRead_ = -1;
  return result;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ProcessGroup one;
  if (!one.Start(program, args)) return -1;
  return one.Wait().front();
}

pid_t SpawnProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

int WaitProcess(pid_t pid) { return pid > 0 ? Reap(pid) : -1; }

std::vector<int> RunProcesses(const std::vector<std::vector<std::string>>& argvs) {
  std::vector<pid_t> pids;
  for (const auto& argv : argvs) pids.push_back(SpawnProcess(argv));
  std::vector<int> codes;
  for (pid_t pid : pids) codes.push_back(WaitProcess(pid));
  return codes;
}

void WaitForStartGate() {
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  char c;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &c, 1);
    // End of file opens the gate; an interrupted read tries again.
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

}  // namespace testsupport
