#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tavlo::cli {

// How much of a run was analysed, which decides where its outputs may go.
enum class RunOutcome {
  complete,         // every patient analysed
  incomplete,       // some patients failed, some were analysed
  nothingAnalysed,  // every patient failed
};

// Writes every result file of a command: the result document, the report, the summary table
// and any later output. A file is written through a temporary file and renamed into place,
// and devices and pipes (/dev/null, /dev/stdout) are written in place. A run that is not
// complete never replaces a good older file:
// - incomplete: a target that is an existing regular file (or a link to one) stays as it is;
//   the output goes to "<stem>.incomplete<ext>" beside it instead, named in one line on
//   standard error. A target that does not exist yet, or a device, is written as given.
// - nothing analysed: nothing is written at all, and standard error says so once.
// Failures are reported on standard error; allWritten() tells whether there was one.
class OutputWriter {
 public:
  // Writes the file at `path`; false with a message (one line, no line feed) when it cannot.
  using FileWriter = std::function<bool(const std::filesystem::path& path, std::string& message)>;

  explicit OutputWriter(RunOutcome outcome) : m_outcome(outcome) {}

  // `text` to `target`; "-" is standard output.
  bool writeText(const std::string& target, std::string_view text);
  // An output that writes itself, such as the result document; "-" is not supported.
  bool writeFile(const std::string& target, const FileWriter& write);

  bool allWritten() const { return m_allWritten; }

 private:
  // Where the output for `target` goes; empty when it is not written at all.
  std::filesystem::path destinationFor(const std::string& target);
  bool failed(const std::string& message);

  RunOutcome m_outcome;
  bool m_allWritten = true;
  bool m_toldNothingWritten = false;
};

// "<stem>.incomplete<ext>" beside `target`: res.tavlo gives res.incomplete.tavlo.
std::filesystem::path incompletePathFor(const std::filesystem::path& target);

}  // namespace tavlo::cli
