#pragma once

// The names every command-line test file uses: the programs under test, from the build tree,
// and the helpers that run them and handle their files. For the test files of this folder only.

#include <filesystem>
#include <string>

#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using tavlo::test::ProcessResult;
using tavlo::test::readFile;
using tavlo::test::runProcess;
using tavlo::test::TempDir;
using tavlo::test::writeFile;

inline const std::string kCli = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-cli";
inline const std::string kGenerator = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-make-demo-run";
