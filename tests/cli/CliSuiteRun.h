#pragma once

// A command-line suite whose tests share one analysis, made once in a folder of the suite's own,
// and the system's Python for the checks that parse what it wrote. For the test files of this
// folder only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestNames.h"

// The system's own interpreter, where the Debian Python packages are.
inline const std::string kPython = "/usr/bin/python3";

inline bool pythonHas(const std::string& module) {
  return runProcess({kPython, "-c", "import " + module}).exitCode == 0;
}

// `Suite` makes s_folder and s_analysis in its SetUpTestSuite; they go with the suite.
template <typename Suite>
class CliSuiteRun : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete s_analysis;
    delete s_folder;
    s_analysis = nullptr;
    s_folder = nullptr;
  }
  static ProcessResult cli(std::vector<std::string> args) {
    args.insert(args.begin(), kCli);
    return runProcess(args, {"XDG_CONFIG_HOME=" + (*s_folder / "config").string()});
  }
  static std::string path(const std::string& name) { return (*s_folder / name).string(); }

  // The demonstration run in the suite's folder, path("demo"), with patient 10's read-2 file cut
  // short so that one patient fails.
  static void makeDemoRunWithAFailingPatient() {
    const fs::path demo = *s_folder / "demo";
    ASSERT_EQ(runProcess({kGenerator, "--out", demo.string()}).exitCode, 0);
    const fs::path broken = demo / "Charlie_S10_L001_R2_001.fastq";
    const std::string read2 = readFile(broken);
    writeFile(broken, read2.substr(0, read2.size() / 2 + 7));
  }

  inline static TempDir* s_folder = nullptr;
  inline static ProcessResult* s_analysis = nullptr;
};
