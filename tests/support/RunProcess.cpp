/*
 * Starts a child process with its two output streams on pipes and gathers what it writes until
 * both close. The constructor forks, collect() moves whatever is ready into the result, and the
 * waiting calls repeat it until their condition holds. finish() drains the pipes and then reaps
 * the child, after which the stored result stays available.
 */
#include "support/RunProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

extern char** environ;

namespace tavlo::test {

RunningProcess::RunningProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    environment[text.substr(0, text.find('='))] = text;
  }
  // Keyed by the name before the '=', so an extra entry replaces an inherited one of the same
  // name.
  for (const std::string& text : extraEnvironment) environment[text.substr(0, text.find('='))] = text;
  std::vector<std::string> envTexts;
  for (auto& [name, text] : environment) envTexts.push_back(text);
  std::vector<char*> envp;
  for (auto& text : envTexts) envp.push_back(text.data());
  envp.push_back(nullptr);
  // The pointers refer into these strings, so the vectors must not change before execve().
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& text : args) argp.push_back(text.data());
  argp.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec keeps the pipe ends themselves out of the new program; the copies made by dup2()
  // do not inherit that flag.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
  m_pid = fork();
  if (m_pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execve(argp[0], argp.data(), envp.data());
    // Reached only when execve() fails; _exit() skips the exit handlers and buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held a write end, reading would never reach the end of the file.
  close(out[1]);
  close(err[1]);
  m_fds[0] = out[0];
  m_fds[1] = err[0];
}

RunningProcess::~RunningProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    finish();
  }
  for (int fd : m_fds)
    if (fd >= 0) close(fd);
}

bool RunningProcess::collect() {
  pollfd fds[2] = {{m_fds[0], POLLIN, 0}, {m_fds[1], POLLIN, 0}};
  if (m_fds[0] < 0 && m_fds[1] < 0) return false;
  if (poll(fds, 2, -1) < 0) return errno == EINTR;
  std::string* sinks[2] = {&m_result.standardOutput, &m_result.standardError};
  char buffer[65536];
  for (int i = 0; i < 2; ++i) {
    // A hang-up counts as ready too, because only read() tells remaining data from the end. Closed
    // slots hold -1, which poll() ignores.
    if (m_fds[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    ssize_t got = read(m_fds[i], buffer, sizeof buffer);
    if (got > 0) {
      sinks[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(m_fds[i]);
      m_fds[i] = -1;
    }
  }
  return true;
}

bool RunningProcess::waitForStandardError(std::string_view text) {
  // The whole text is searched again each time, since a match may arrive split over two reads.
  while (m_result.standardError.find(text) == std::string::npos) {
    if (!collect()) return false;
  }
  return true;
}

void RunningProcess::sendSignal(int signal) {
  if (m_pid > 0) kill(m_pid, signal);
}

ProcessResult RunningProcess::finish() {
  // Draining comes before waitpid(), because a child blocked on a full pipe would never exit.
  while (collect()) {
  }
  if (m_pid <= 0) return m_result;
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Makes a second finish() return the stored result and keeps later signals from reaching a
  // reused process number.
  m_pid = -1;
  m_result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m_result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment) {
  return RunningProcess(argv, extraEnvironment).finish();
}

}  // namespace tavlo::test
