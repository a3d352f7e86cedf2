// Starting real processes for multi-process tests. Children are started with
// posix_spawn, so each one is a fresh program: nothing of the test's state (open
// store connections, locks, caches) is inherited, only the environment (which carries
// QUADRELL_ROOT) and the standard output and error streams.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A helper program built beside the tests (the build's binary folder).
std::string HelperPath(const std::string& name);

// A set of child processes that start together: each child's standard input is the
// read end of one pipe, which stays open until Release (or Wait). A child that calls
// WaitForStartGate blocks there until then, so that all of them begin their work at
// the same moment.
class ProcessGroup {
 public:
  ProcessGroup() = default;
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;
  // Releases and reaps any child still running.
  ~ProcessGroup();

  // Starts program with the arguments (argv[0] is the program). FALSE when it cannot
  // be started.
  bool Start(const std::string& program, const std::vector<std::string>& args);
  // Opens the start gate.
  void Release();
  // Releases the gate and waits for every child. The result holds one exit status per
  // child in start order; a child killed by a signal counts as 128 + the signal.
  std::vector<int> Wait();
  size_t size() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
  int gateRead_ = -1, gateWrite_ = -1;
};

// Runs one program and waits for it; its exit status as ProcessGroup::Wait reports it,
// -1 when it cannot be started.
int RunProgram(const std::string& program, const std::vector<std::string>& args);

// One child started outside a group (argv[0] is the program path): its pid, or -1.
pid_t SpawnProcess(const std::vector<std::string>& argv);
// Waits for a child started by SpawnProcess; its status as ProcessGroup::Wait reports it.
int WaitProcess(pid_t pid);
// Starts every program (argv[0] the path) before waiting for any; their statuses in
// order, -1 for one that could not be started.
std::vector<int> RunProcesses(const std::vector<std::vector<std::string>>& argvs);

// The child's side of the start gate: returns when the parent opens it (its end of the
// standard input closes). Returns at once when the input is not a gate.
void WaitForStartGate();

}  // namespace testsupport
