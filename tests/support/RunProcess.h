#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavlo::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// A program started (argv[0] is its path) with the given extra environment entries
// ("NAME=value") added to this process's environment; standard input is empty, standard output
// and standard error are collected. A test can wait for a text on standard error while it runs
// and send it a signal there.
class RunningProcess {
 public:
  RunningProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});
  ~RunningProcess();  // kills a process that was not finished
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  // Collects output until standard error holds `text`; false when the process ended first.
  bool waitForStandardError(std::string_view text);
  void sendSignal(int signal);
  pid_t pid() const { return m_pid; }
  // Collects the rest of the output and waits for the process to end.
  ProcessResult finish();

 private:
  bool collect();  // one round of reading; false once both pipes are closed

  pid_t m_pid = -1;
  int m_fds[2] = {-1, -1};  // standard output, standard error
  ProcessResult m_result;
};

// Runs a program to its end; see RunningProcess.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});

}  // namespace tavlo::test
