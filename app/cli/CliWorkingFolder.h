#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Preferences.h"

namespace tavlo::cli {

// The folder of one run inside the folder given with --work-dir, where its input copies and
// unassigned-reads files go. When the run ends it is removed with everything the run left in it
// (the copies of a failed patient too), except what the kept-files preferences keep:
// "leaveIntermediateFiles" keeps the whole folder, "leaveFileForFailedToBeAssignedReads" (only
// the boolean true) its unassigned-reads files. A folder that stays is named on standard error.
class RunWorkingFolder {
 public:
  // Makes a new folder "tavlo-XXXXXX", readable by its owner only, in `parent` (made first when
  // missing). Null with a problem when it cannot be made. `preferences` outlives the folder.
  static std::unique_ptr<RunWorkingFolder> make(const std::filesystem::path& parent,
                                                const platform::Preferences& preferences, std::string& problem);
  ~RunWorkingFolder();
  RunWorkingFolder(const RunWorkingFolder&) = delete;
  RunWorkingFolder& operator=(const RunWorkingFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }

 private:
  RunWorkingFolder(std::filesystem::path path, const platform::Preferences& preferences)
      : m_path(std::move(path)), m_preferences(preferences) {}

  std::filesystem::path m_path;
  const platform::Preferences& m_preferences;
};

}  // namespace tavlo::cli
