/*
 * Makes a uniquely named folder for one run and takes it away again in the destructor, so the
 * files last as long as the returned object. What the destructor spares depends on two flags that
 * stay false until keepFiles sets them, so the settings have to be passed on before the object
 * goes.
 */
#include "CliWorkingFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

namespace tavlo::cli {

namespace {
constexpr std::string_view kUnassignedReadsExtension = ".failedToBeAssignedReads";
}  // namespace

std::unique_ptr<RunWorkingFolder> RunWorkingFolder::make(const std::filesystem::path& parent, Verbosity verbosity,
                                                         std::string& problem) {
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  const std::filesystem::path whole = std::filesystem::absolute(parent, ec);
  std::string pattern = (whole / "tavlo-XXXXXX").string();
  // mkdtemp writes the real name over the six X in place, so `pattern` is the finished path
  // afterwards. It does not make missing parents, so a `parent` that could not be created is
  // reported here.
  if (::mkdtemp(pattern.data()) == nullptr) {
    problem = "cannot make a working folder in " + parent.string() + ": " + std::strerror(errno) + ".";
    return nullptr;
  }
  return std::unique_ptr<RunWorkingFolder>(new RunWorkingFolder(pattern, verbosity));
}

RunWorkingFolder::~RunWorkingFolder() {
  std::error_code ec;
  if (!m_keepsEverything) {
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ec)) {
      if (m_keepsUnassignedReads && entry.path().filename().string().ends_with(kUnassignedReadsExtension)) continue;
      std::filesystem::remove_all(entry.path(), ec);
    }
    std::filesystem::remove(m_path, ec);  // only when nothing was kept in it
  }
  if (m_verbosity == Verbosity::normal && std::filesystem::exists(m_path, ec))
    std::cerr << "The working files of this run are kept in " << m_path.string() << ".\n";
}

}  // namespace tavlo::cli
