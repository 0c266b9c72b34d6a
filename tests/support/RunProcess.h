#pragma once

#include <string>
#include <vector>

namespace tavlo::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string standardOutput;
  std::string standardError;
};

// Runs a program (argv[0] is its path) with the given extra environment entries ("NAME=value")
// added to this process's environment, and collects its output. Standard input is empty.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});

}  // namespace tavlo::test
