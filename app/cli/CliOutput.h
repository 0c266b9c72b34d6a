#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/ResultDocument.h"
#include "platform/AtomicFileWriter.h"

namespace tavlo::cli {

// How much of a run was analysed, which decides where its outputs may go.
enum class RunOutcome {
  complete,         // every patient analysed
  incomplete,       // some patients failed, some were analysed
  nothingAnalysed,  // every patient failed
};

// An output a command was asked for: the option that names it and the file it goes to ("-" for
// standard output).
struct NamedOutput {
  std::string option;
  std::string target;
};

// A file no output may be: an input of the command, its catalogue. `role` names it in the
// refusal ("the input", "the catalogue").
struct ProtectedFile {
  std::string role;
  std::filesystem::path path;
};

// Writes every result file of a command: the result document, the report, the summary table
// and any later output (platform/OutputFile.h says how each kind of path is written: a regular
// file atomically, keeping its owner and mode; a device or a FIFO in place, opened without
// waiting; a read-only file never). A run that is not complete never replaces a good older file:
// - incomplete: a target that is an existing regular file (or a link to one) stays as it is;
//   the output goes to "<stem>.incomplete<ext>" beside it instead, named in one line on
//   standard error. A target that does not exist yet, or a device, is written as given.
// - nothing analysed: nothing is written at all, and standard error says so once.
// Failures are reported on standard error; allWritten() tells whether there was one. Standard
// output that was closed (its reader went away) is one failed output: the others are written.
class OutputWriter {
 public:
  // Writes the file at `path`; false with a message (one line, no line feed) when it cannot.
  using FileWriter = std::function<bool(const std::filesystem::path& path, std::string& message)>;

  explicit OutputWriter(RunOutcome outcome = RunOutcome::complete) : m_outcome(outcome) {}
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Before any work: checks every output and opens those written in place, so that a FIFO's
  // reader waits for the results instead of the run waiting for a reader. False, after saying
  // why on standard error, when an output is the same file as a protected file or as another
  // output (by device and inode, or by its resolved path while it does not exist yet; standard
  // output and files written in place may take several outputs one after the other), is a
  // read-only file, or is a FIFO no process reads or a device that cannot be opened. The
  // command then stops with the usage status, having written nothing.
  [[nodiscard]] bool open(std::string_view command, const std::vector<NamedOutput>& outputs,
                          const std::vector<ProtectedFile>& protectedFiles);

  // For a run that must end at a signal even while it writes (analyze): writing stops as soon
  // as `stopFd` is readable, and a regular file is only written to its temporary file until
  // finish(), which replaces them all, so that a signal while an output waits for its reader
  // leaves every file as it was.
  void holdReplacementsUntilFinish(int stopFd);
  void setOutcome(RunOutcome outcome) { m_outcome = outcome; }

  // `text` to `target`; "-" is standard output.
  bool writeText(const std::string& target, std::string_view text);
  // A prepared result document to `target`, its failure said as writeResultDocument() says it.
  bool saveDocument(const std::string& target, const PreparedResultDocument& document);
  // An output that writes itself, at once, such as a result document; for "-", it writes a
  // temporary file whose bytes go to standard output.
  bool writeFile(const std::string& target, const FileWriter& write);
  // Replaces the targets of the files held until now, unless writing was stopped; false when one
  // could not be replaced.
  bool finish();

  bool allWritten() const { return m_allWritten; }
  // Whether a signal ended the writing before finish() replaced any file.
  bool stopped() const { return m_stopped; }

 private:
  // How one output is written.
  struct Wording {
    std::string cannotWritePrefix;  // before the path
    std::string afterReason;        // after the reason
    bool wholePathShown;            // the path made whole (wholePath) in the message
  };
  // An output held until finish(): its temporary file and the path it names.
  struct HeldFile {
    std::unique_ptr<platform::AtomicFileWriter> writer;
    std::filesystem::path path;
    std::filesystem::path shownPath;
    Wording wording;
  };

  // Where the output for `target` goes; empty when it is not written at all.
  std::filesystem::path destinationFor(const std::string& target);
  bool writeBytes(const std::string& target, std::string_view bytes, const Wording& wording);
  bool writeToStandardOutput(std::string_view bytes);
  bool writeInPlace(const std::filesystem::path& path, const std::filesystem::path& shown, int heldFd,
                    std::string_view bytes, const Wording& wording);
  bool writeRegularFile(const std::filesystem::path& path, std::string_view bytes, const Wording& wording,
                        const std::filesystem::path& shownPath);
  // Standard output as its outputs write it; -1 when it is closed.
  int standardOutputFd();
  bool stopRequested();
  bool failed(const std::string& message);

  RunOutcome m_outcome;
  bool m_allWritten = true;
  bool m_toldNothingWritten = false;
  // Outputs written in place, opened by open(): target as given → descriptor.
  std::map<std::string, int> m_inPlace;
  int m_standardOutput = -2;  // -2: not looked at yet
  bool m_standardOutputClosed = false;
  int m_stopFd = -1;
  bool m_holdReplacements = false;
  bool m_stopped = false;
  std::vector<HeldFile> m_held;
};

// "<stem>.incomplete<ext>" beside `target`: res.tavlo gives res.incomplete.tavlo. A stem too
// long for the folder's longest name is shortened so that the name fits.
std::filesystem::path incompletePathFor(const std::filesystem::path& target);

}  // namespace tavlo::cli
