#include "document/InputPreparation.h"

#include <unistd.h>

#include <algorithm>

#include "document/FastqNames.h"
#include "platform/ThreadEntry.h"

namespace tavlo {

std::string copyPathForInput(const std::string& dir, const std::string& name) {
  // With dir "/data", both "a.fastq.gz" and "a.fastq" map to "/data/_a.fastq".
  std::string copyName = isCompressedName(name) ? name.substr(0, name.size() - kGzipSuffix.size()) : name;
  return dir + "/_" + copyName;
}

PatientCopies::PatientCopies(const std::string& copyDir, const std::string& dir, std::vector<std::string> read1Files,
                             std::vector<std::string> read2Files, Options options)
    : m_dir(dir),
      m_sources{std::move(read1Files), std::move(read2Files)},
      m_options(std::move(options)),
      m_copyStop([this](platform::Checkpoint checkpoint) {
        if (m_options.stop.stopAt(checkpoint)) m_copyStop.request(platform::StopLevel::now);
      }) {
  if (m_sources[0].empty() || m_sources[0].size() != m_sources[1].size()) {
    m_pairingMessage = "Read 1 and read 2 are needed for every lane.\n";
    for (platform::GrowingFile& growing : m_growing) growing.end(false);
    return;
  }
  m_copyPaths = {copyPathForInput(copyDir, m_sources[0].front()), copyPathForInput(copyDir, m_sources[1].front())};
  // Both copies at once, each on a thread of its own (one an earlier patient's copy left): for
  // compressed inputs the time is in inflating, which one core does per file.
  for (std::size_t read = 0; read < 2; ++read) {
    try {
      m_threads[read] = platform::SpareThreads::shared().start([this, read] { runCopy(read); });
    } catch (...) {  // no thread to be had (std::system_error, or its memory): made here, before what follows it
      runCopy(read);
    }
  }
}

PatientCopies::~PatientCopies() { finish(); }

void PatientCopies::runCopy(std::size_t read) noexcept {
  platform::runAtThreadEntry([this, read] { makeCopy(read); },
                             [this, read](std::exception_ptr) { failMadeCopy(read); });
  // Only now, after the action once both are made: a scan that has read every byte reports the
  // scanning phase's end after its beginning.
  m_growing[read].end(m_outcomes[read].kind == CopyOutcome::Kind::made);
}

void PatientCopies::makeCopy(std::size_t read) {
  m_outcomes[read] = makeReadCopy(m_dir, m_sources[read], m_copyPaths[read], m_growing[read],
                                  {m_options.nameCopies, m_options.ringBytes, m_options.processors},
                                  m_copyStop.stopRequest(),
                                  m_options.engine);
  if (m_outcomes[read].kind != CopyOutcome::Kind::made || m_made.fetch_add(1) != 1) return;
  std::function<void()> action;
  {
    const std::lock_guard lock(m_onceMadeMutex);
    m_bothMade = true;
    action = std::move(m_onceMade);
  }
  if (action) action();
}

// Only the action once both are made can throw, out of memory: the pair fails as if this copy
// had run out of it, and neither copy stays.
void PatientCopies::failMadeCopy(std::size_t read) noexcept {
  if (m_outcomes[read].kind != CopyOutcome::Kind::made) return;
  if (m_options.nameCopies) ::unlink(m_copyPaths[read].c_str());
  m_outcomes[read].kind = CopyOutcome::Kind::outOfMemory;
  m_made.fetch_sub(1);
}

void PatientCopies::onceMade(std::function<void()> action) {
  {
    const std::lock_guard lock(m_onceMadeMutex);
    if (!m_bothMade) {
      m_onceMade = std::move(action);
      return;
    }
  }
  // Called after the lock is released, as in makeCopy, so a long action doesn't hold the mutex.
  action();
}

void PatientCopies::discard() {
  m_copyStop.request(platform::StopLevel::now);
  finish();
  for (std::size_t read = 0; read < m_copyPaths.size(); ++read)
    if (m_options.nameCopies && m_outcomes[read].kind == CopyOutcome::Kind::made) ::unlink(m_copyPaths[read].c_str());
}

void PatientCopies::finish() {
  if (m_finished) return;
  m_finished = true;
  // Nothing reads the copies from here on: a copy in memory is no longer held up by its ring.
  for (platform::GrowingFile& growing : m_growing) growing.leave();
  for (platform::SpareThreads::Started& thread : m_threads)
    if (thread.joinable()) thread.join();
  if (m_copyPaths.empty() || (m_made.load() == 2 && !m_options.stop.stopRequested())) return;
  // A pair with one good copy is no input either: leave nothing that looks prepared. A good
  // copy without a name would have replaced an older one there all the same.
  for (std::size_t read = 0; read < 2; ++read)
    if (m_outcomes[read].kind == CopyOutcome::Kind::made) ::unlink(m_copyPaths[read].c_str());
}

std::optional<SourceSeen> PatientCopies::firstSourceSeen(std::size_t read) {
  if (!waitUntilMade() || m_outcomes[read].sourcesSeen.empty()) return std::nullopt;
  return m_outcomes[read].sourcesSeen.front();
}

bool PatientCopies::waitUntilMade() {
  finish();
  return m_made.load() == 2 && !m_options.stop.stopRequested();
}

bool PatientCopies::stopForFailedScan() {
  if (m_growing[0].endedIncomplete() || m_growing[1].endedIncomplete()) return false;
  // Damaged gzip data can inflate to text the scan refuses long before the inflater finds the
  // damage (a member's check comes at its end): the copy's verdict is awaited, so that every way
  // of reading the inputs fails the patient with the same message. A copy made byte for byte
  // holds the input's own bytes, which the scan has judged.
  for (const std::vector<std::string>& sources : m_sources)
    if (std::any_of(sources.begin(), sources.end(), isCompressedName)) return false;
  m_copyStop.request(platform::StopLevel::now);
  return true;
}

bool PatientCopies::wait(std::string& message) {
  message.clear();
  if (waitUntilMade()) return true;
  if (!m_pairingMessage.empty()) {
    message = m_pairingMessage;
  } else if (!m_options.stop.stopRequested()) {
    // A good copy adds no text, so only failed reads are named. `failedSource` picks the lane: 1
    // means the second file of that read, and its default of 0 is valid because each read has at
    // least one file.
    for (std::size_t read = 0; read < 2; ++read) {
      const CopyOutcome& outcome = m_outcomes[read];
      message += copyFailureMessage(m_dir + "/" + m_sources[read][outcome.failedSource], m_copyPaths[read], outcome);
    }
  }
  return false;
}

}  // namespace tavlo
