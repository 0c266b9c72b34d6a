#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "CliVerbosity.h"
#include "calling/RunSettings.h"

namespace tavlo::cli {

// The folder of one run inside the folder given with --work-dir, where its input copies and
// unassigned-reads files go. When the run ends it is removed with everything the run left in it
// (the copies of a failed patient too), except what the run's kept-files settings keep:
// "leaveIntermediateFiles" keeps the whole folder, "leaveFileForFailedToBeAssignedReads" (only
// the boolean true) its unassigned-reads files. A folder that stays is named on standard error
// unless the run is quiet.
class RunWorkingFolder {
 public:
  // Makes a new folder "tavlo-XXXXXX", readable by its owner only, in `parent` (made first when
  // missing). Null with a problem when it cannot be made.
  static std::unique_ptr<RunWorkingFolder> make(const std::filesystem::path& parent, Verbosity verbosity,
                                                std::string& problem);
  ~RunWorkingFolder();
  RunWorkingFolder(const RunWorkingFolder&) = delete;
  RunWorkingFolder& operator=(const RunWorkingFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // What the run's settings keep (by default nothing).
  void keepFiles(const RunSettings& settings) {
    m_keepsEverything = settings.leaveIntermediateFiles;
    m_keepsUnassignedReads = settings.leaveFileForFailedToBeAssignedReads;
  }

 private:
  RunWorkingFolder(std::filesystem::path path, Verbosity verbosity)
      : m_path(std::move(path)), m_verbosity(verbosity) {}

  std::filesystem::path m_path;
  Verbosity m_verbosity;
  bool m_keepsEverything = false;
  bool m_keepsUnassignedReads = false;
};

}  // namespace tavlo::cli
