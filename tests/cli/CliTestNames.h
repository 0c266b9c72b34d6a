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

// A FASTQ text of `count` records named r0, r1, … of one mate, all of `sequence`.
inline std::string fastqRecords(int count, int mate, const std::string& sequence = "ACGTACGTACGTACGTACGT") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "@r" + std::to_string(i) + " " + std::to_string(mate) + ":N:0:1\n" + sequence + "\n+\n" +
            std::string(sequence.size(), 'F') + "\n";
  }
  return text;
}

inline const std::string kCli = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-cli";
inline const std::string kGenerator = std::string(TAVLO_TEST_BIN_DIR) + "/tavlo-make-demo-run";
