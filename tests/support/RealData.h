#pragma once

#include <gtest/gtest.h>

#include <filesystem>

// The real third-party test material lies beside the project, not in it. A checkout without it
// skips the tests that read it, saying so, rather than failing them.
#define TAVLO_SKIP_WITHOUT_REAL_DATA()                             \
  if (!std::filesystem::is_directory(TAVLO_REALDATA_DIR))          \
  GTEST_SKIP() << "the real test data is not at " TAVLO_REALDATA_DIR
