// Helper processes for the multi-process tests, started with posix_spawn: a forked
// copy of the test would share the parent's store connection, which the platform
// refuses.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {
// Starts argv[0] (a path) with the arguments and the test's environment; -1 when it
// could not be started.
pid_t SpawnProcess(const std::vector<std::string>& argv);
// Waits for a started process: its exit code, -1 when a signal ended it.
int WaitProcess(pid_t pid);
// Starts every program before waiting for any; their exit codes in order.
std::vector<int> RunProcesses(const std::vector<std::vector<std::string>>& argvs);
}  // namespace testsupport
