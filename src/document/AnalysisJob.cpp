/*
 * Takes patients one after another through copying and scanning and reports each outcome to a
 * listener. run() guards the loop and the clean-up after it; the loop reads the sample sheet, then
 * calls analysePatient(), which gets the input copies and passes them to copyAndScan(). A single
 * slot, m_copiesAhead, carries copies begun early from one patient to the next, so it has to be
 * emptied before it is filled again. The stop request is checked between steps, and once it is set
 * the outcome under way goes unreported.
 */
#include "document/AnalysisJob.h"

#include <exception>
#include <new>
#include <filesystem>
#include <utility>

#include "document/FastqNames.h"
#include "document/InputPreparation.h"
#include "platform/NumberFormat.h"
#include "platform/PathNames.h"
#include "platform/ThreadEntry.h"

namespace tavlo {
namespace {

// The message for what a patient's pipeline or the job let escape.
std::string stoppedReason(const std::exception_ptr& failure) {
  try {
    // Rethrowing gives the handlers the type behind the pointer. std::bad_alloc derives from
    // std::exception, so its handler must stand first or it would never be reached.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "The analysis stopped: out of memory.\n";
  } catch (const std::exception& error) {
    return std::string("The analysis stopped: ") + error.what() + ".\n";
  } catch (...) {
    return "The analysis stopped: an unknown error occurred.\n";
  }
}

std::string otherLanesNote(std::int64_t sampleNo) {
  return "Patient " + formatLong(sampleNo) + ": files of other lanes are not analysed.\n";
}

std::string runFailureReason(const std::string& read1Path, const std::string& read2Path) {
  return "Error occurred for files " + read1Path + " and " + read2Path;
}

// The size of a patient's inputs together (every lane's), as far as they can be seen.
std::int64_t inputBytes(const std::string& dir, const std::vector<LaneFiles>& lanes) {
  std::int64_t total = 0;
  for (const LaneFiles& lane : lanes) {
    for (const std::string& name : {lane.read1Name, lane.read2Name}) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(dir) / name, ec);
      // A file that cannot be sized adds 0 instead of failing the patient: sizes 300 and 200 with
      // a third unreadable give 500.
      if (!ec) total += static_cast<std::int64_t>(size);
    }
  }
  return total;
}

}  // namespace

// Members are initialised in the order the class declares them, so m_options is filled before
// m_mainRoutine takes its settings from there. Declaring m_mainRoutine earlier would hand it
// settings not yet built.
AnalysisJob::AnalysisJob(std::shared_ptr<const Catalogue> catalogue, JobOptions options, std::string folder,
                         std::vector<JobPatient> patients, JobListener& listener)
    : m_catalogue(std::move(catalogue)),
      m_options(std::move(options)),
      m_folder(std::move(folder)),
      m_patients(std::move(patients)),
      m_listener(listener),
      m_mainRoutine(*this, m_options.settings) {}

AnalysisJob::~AnalysisJob() = default;

void AnalysisJob::run() noexcept {
  const auto failJob = [this](const std::exception_ptr& failure) { reportJobFailure(failure); };
  platform::runAtThreadEntry([this] { analyseEveryPatient(); }, failJob);
  // The batches and the copies of the job go before it ends, those begun for a patient that
  // was never reached too.
  platform::runAtThreadEntry(
      [this] {
        discardCopiesAhead();
        m_mainRoutine.releaseBatches();
        m_mainRoutine.waitForRemovals();
      },
      failJob);
  // Comes after the clean-up, and after a reported failure too, so the listener hears of the end
  // whether or not every patient was reached.
  if (!m_options.stop.stopRequested()) m_listener.jobEnded();
}

void AnalysisJob::analyseEveryPatient() {
  const platform::StopRequest& stop = m_options.stop;
  // Has to precede the loop: analysePatient() looks up each patient's identity in m_sampleSheet.
  takeUpSampleSheet();
  for (std::size_t i = 0; i < m_patients.size(); ++i) {
    const JobPatient& patient = m_patients[i];
    // A skipped patient gets no outcome. Copies already begun for it are taken from the slot and
    // discarded here, so their work does not run on until the job's end.
    if (stop.skipsFurtherPatients()) {
      if (const std::shared_ptr<PatientCopies> ahead = takeCopiesAhead(patient.read1Name)) ahead->discard();
      continue;
    }
    const JobPatient* next = i + 1 < m_patients.size() ? &m_patients[i + 1] : nullptr;
    PatientOutcome outcome = analysePatient(patient, next);
    if (stop.stopRequested()) return;  // closed: nothing more is reported
    m_listener.jobPatientFinished(outcome);
  }
}

void AnalysisJob::takeUpSampleSheet() {
  std::string path = m_options.sampleSheetPath;
  // A path given in the options wins over a search of the folder. Finding no sheet is silent,
  // while a sheet that cannot be used is noted; in both cases the job goes on without one.
  if (path.empty()) {
    const std::optional<std::string> found = findSampleSheet(m_folder);
    if (!found) return;
    path = *found;
  }
  SampleSheetParse parse = readSampleSheet(path);
  if (!parse.sheet) {
    m_listener.jobNote(unusableSampleSheetNote(path, parse.problem));
    return;
  }
  std::vector<SheetPatient> patients;
  for (const JobPatient& patient : m_patients) {
    // The number is derived from the last path component, just as analysePatient() does it, so the
    // notes and the later lookup agree on who a patient is.
    const std::string read1 = lastPathComponent(patient.read1Name);
    patients.push_back({patientNoFromRead1Name(read1), read1});
  }
  // Rows without a pair are worth a note only where the job takes the whole folder.
  const bool wholeRun = m_options.onlySampleNo == 0 && !m_patients.empty() && m_patients.front().sampleNo != 0;
  for (const std::string& note : sampleSheetNotes(*parse.sheet, patients, wholeRun)) m_listener.jobNote(note);
  m_sampleSheet = std::move(parse.sheet);
}

void AnalysisJob::reportJobFailure(const std::exception_ptr& failure) noexcept {
  if (m_options.stop.stopRequested()) return;
  try {
    displayError(stoppedReason(failure));
  } catch (...) {
    // No memory even for the message: the job's end is still told, and the front end counts
    // the patients it was told of, so a patient never told of is never counted as analysed.
  }
}

// outcome.kind is set only when the scan succeeded; every other return leaves PatientOutcome's
// default kind and relies on the failure fields.
PatientOutcome AnalysisJob::analysePatient(const JobPatient& patient, const JobPatient* next) {
  if (patient.sampleNo != 0 && m_options.patientBegun) m_options.patientBegun(patient.sampleNo);
  if (patient.hasFilesOfOtherLanes) displayError(otherLanesNote(patient.sampleNo));
  for (const std::string& name : patient.pairsNotAnalysed) {
    // Told now, in order after the other-lanes note, as a pair that was not analysed.
    PatientOutcome leftOut;
    // Each left-out pair is an outcome of its own, so a patient with two of them can bring the
    // listener three jobPatientFinished() calls.
    leftOut.kind = PatientOutcome::Kind::leftOut;
    const std::string note = sameSampleNumberNote(patient.sampleNo, name);
    leftOut.failure = {patientNoFromRead1Name(name), note, {inputPath(name)}, {note}};
    m_listener.jobPatientFinished(leftOut);
  }
  const std::string file1 = lastPathComponent(patient.read1Name);
  const std::string patientNo = patientNoFromRead1Name(file1);
  const std::vector<LaneFiles> laneFiles = lanesToCopy(patient);
  std::vector<std::string> inputs;
  for (const LaneFiles& lane : laneFiles) {
    for (const std::string& name : {lane.read1Name, lane.read2Name}) {
      if (!name.empty()) inputs.push_back(inputPath(name));
    }
  }
  PatientOutcome outcome;
  // Filled in before anything can fail, so a refusal, an exception and a failed scan all return
  // with the patient's number and files.
  outcome.failure.patientNo = patientNo;
  outcome.failure.files = inputs;
  // beginCopiesAhead() asks the same question, so a refused patient normally has no copies waiting
  // when it is turned away here.
  if (std::string reason = refusalOf(patient); !reason.empty()) {
    outcome.failure.reason = reason;
    return outcome;
  }

  bool succeeded = false;
  // What is thrown in here fails this patient alone: it is caught below and the job moves on to
  // the next one.
  try {
    m_listener.jobPatientProgress({PatientProgress::Phase::copying, file1, inputBytes(m_folder, laneFiles)});
    auto record = SummaryForEachPatient::initWithMutDomains(m_catalogue->mutDomains);
    record->file1 = file1;
    record->file2 = lastPathComponent(patient.read2Name);
    record->fastqFileDir = m_folder;
    record->patientNo = patientNo;
    if (m_sampleSheet) {
      if (const SampleIdentity* sample = m_sampleSheet->sampleOfPatient(patientNo)) record->sample = *sample;
    }
    showField(WindowField::file1, record->file1);
    showField(WindowField::file2, record->file2);
    // The next patient's copies begin with this one, while this one's may still be inflated:
    // with cores to spare the job is then held up by neither, and it is one patient ahead at
    // most.
    std::shared_ptr<PatientCopies> copies = takeCopiesAhead(patient.read1Name);
    if (!copies) copies = startCopies(laneFiles);
    // Must follow takeCopiesAhead(): the slot holds one patient's copies, and filling it first
    // would overwrite those this patient is about to use.
    if (next != nullptr) beginCopiesAhead(*next);
    succeeded = copyAndScan(std::move(copies), *record, messageNames(laneFiles), outcome.inputs);
    if (succeeded) {
      outcome.kind = PatientOutcome::Kind::analysed;
      outcome.record = std::move(record);
    }
  } catch (...) {
    // The particular cause goes out as a message; succeeded is still false, so the outcome gets
    // the general reason below.
    displayError(stoppedReason(std::current_exception()));
  }
  if (m_options.stop.stopRequested()) return outcome;
  if (succeeded) {
    m_listener.jobPatientProgress({PatientProgress::Phase::finished, file1});
  } else {
    outcome.failure.reason = runFailureReason(inputPath(patient.read1Name), inputPath(patient.read2Name));
  }
  return outcome;
}

bool AnalysisJob::copyAndScan(std::shared_ptr<PatientCopies> copies, SummaryForEachPatient& record,
                              std::array<std::string, 2> inputNames,
                              std::vector<RunProvenance::InputFile>& inputsRead) {
  const platform::StopRequest& stop = m_options.stop;
  const bool follow = m_options.inputReading.followCopies;
  // file1 and stop are captured by value, so the callback does not depend on this call's arguments
  // when it fires.
  copies->onceMade([this, file1 = record.file1, stop] {
    if (!stop.stopRequested()) m_listener.jobPatientProgress({PatientProgress::Phase::scanning, file1});
  });
  const std::vector<std::string> copyPaths = copies->copyPaths();
  PatientScan scan;
  scan.record = &record;
  scan.copyPaths = copyPaths;
  scan.inputNames = std::move(inputNames);
  scan.stop = stop;
  scan.readNameRule = m_options.readNameRule;
  scan.workers = m_options.workers;
  bool scanned = false;
  // When following, the scan runs while the copies are still being written, so its result is
  // provisional until wait() confirms them. With no copy paths it is skipped and scanned stays
  // false.
  if (follow && !copyPaths.empty()) {
    scan.followedCopies = copies.get();
    scanned = m_mainRoutine.execute(scan);
    scan.followedCopies = nullptr;
  }
  std::string preparationMessage;
  const bool prepared = copies->wait(preparationMessage);
  if (stop.stopRequested()) {  // closed: the copies go, nothing more is reported
    removeWorkingFiles(copyPaths);
    return false;
  }
  // Without both copies whole nothing of the scan counts: the patient fails as a failed run does.
  if (!prepared) {
    // A failed scan stopped the copies: it has told why.
    if (!preparationMessage.empty()) displayError(preparationMessage);
    return false;
  }
  // Without following, the scan starts only here, once both copies are known to be whole.
  if (!follow) scanned = m_mainRoutine.execute(scan);
  for (std::size_t read = 0; read < 2; ++read) {
    const std::string path = inputPath(read == 0 ? record.file1 : record.file2);
    // Size and time as the copy saw them are preferred to a fresh look, since the file may have
    // changed since. Read 1 is added before read 2, and both are added even if the scan failed.
    const std::optional<SourceSeen> seen = copies->firstSourceSeen(read);
    inputsRead.push_back(seen ? inputFile(path, seen->size, std::chrono::system_clock::from_time_t(seen->modifiedSeconds))
                              : inputFile(path));
  }
  // Gives the copies away, so whatever is asked of them, such as firstSourceSeen(), has to come
  // earlier.
  m_mainRoutine.releaseOnRemovals(std::move(copies));
  return scanned;
}

std::shared_ptr<PatientCopies> AnalysisJob::startCopies(const std::vector<LaneFiles>& lanes) const {
  std::vector<std::string> read1Files;
  std::vector<std::string> read2Files;
  // Entry i of both lists belongs to lane i. Keeping them in step keeps mates at the same position
  // when a read's files are joined in order.
  for (const LaneFiles& lane : lanes) {
    read1Files.push_back(lane.read1Name);
    read2Files.push_back(lane.read2Name);
  }
  PatientCopies::Options options;
  options.stop = m_options.stop;
  options.engine = m_options.inputReading.engine;
  // A followed copy that is not kept needs no name: the scan is its only reader.
  options.nameCopies = !m_options.inputReading.followCopies || m_options.settings.leaveIntermediateFiles;
  return std::make_shared<PatientCopies>(copyFolder(), m_folder, std::move(read1Files), std::move(read2Files),
                                         std::move(options));
}

std::vector<LaneFiles> AnalysisJob::lanesToCopy(const JobPatient& patient) const {
  // Falls back to the patient's own pair when no lanes are listed, so the result has at least one
  // entry.
  if (m_options.lanes == AnalysedLanes::all && !patient.lanes.empty()) return patient.lanes;
  return {{"", patient.read1Name, patient.read2Name}};
}

std::string AnalysisJob::refusalOf(const JobPatient& patient) const {
  std::string reason = unpairedLanesReason(patient);
  // Pairing is checked first, so the comparison of files sees only lanes that passed it.
  return reason.empty() ? sameFileReason(lanesToCopy(patient)) : reason;
}

std::string AnalysisJob::unpairedLanesReason(const JobPatient& patient) const {
  if (m_options.lanes != AnalysedLanes::all) return "";
  const std::string problem = unpairedLaneProblem(lanesToCopy(patient));
  if (problem.empty()) return problem;
  return "Patient " + patientNoFromRead1Name(lastPathComponent(patient.read1Name)) +
         ": the lanes do not pair up: " + problem + ".";
}

std::string AnalysisJob::sameFileReason(const std::vector<LaneFiles>& lanes) const {
  for (const LaneFiles& lane : lanes) {
    const std::string read1 = inputPath(lane.read1Name);
    const std::string read2 = inputPath(lane.read2Name);
    // Read 2 that is read 1 under another name (a link, another path) would count no pair at all.
    std::error_code ec;
    // A file that is missing or cannot be examined compares as different here, so it is not
    // refused on this ground and the copying is left to report it.
    if (std::filesystem::equivalent(read1, read2, ec)) return read1 + " and " + read2 + " are the same file.";
  }
  return "";
}

void AnalysisJob::beginCopiesAhead(const JobPatient& patient) {
  if (m_options.stop.skipsFurtherPatients() || !refusalOf(patient).empty()) return;
  m_copiesAhead = CopiesAhead{patient.read1Name, startCopies(lanesToCopy(patient))};
}

std::shared_ptr<PatientCopies> AnalysisJob::takeCopiesAhead(const std::string& read1Name) {
  std::optional<CopiesAhead> ahead;
  // The swap empties the slot whatever follows: copies under another read-1 name are discarded and
  // null is returned, which makes the caller start its own.
  ahead.swap(m_copiesAhead);
  if (!ahead) return nullptr;
  if (ahead->read1Name == read1Name) return std::move(ahead->copies);
  ahead->copies->discard();
  return nullptr;
}

void AnalysisJob::discardCopiesAhead() {
  if (m_copiesAhead) m_copiesAhead->copies->discard();
  m_copiesAhead.reset();
}

std::array<std::string, 2> AnalysisJob::messageNames(const std::vector<LaneFiles>& lanes) const {
  std::array<std::string, 2> names;
  for (const LaneFiles& lane : lanes) {
    for (std::size_t read = 0; read < 2; ++read) {
      // Two lanes with pairs a1, a2 and b1, b2 give "a1, b1" and "a2, b2", each name with its
      // folder in front.
      if (!names[read].empty()) names[read] += ", ";
      names[read] += inputPath(read == 0 ? lane.read1Name : lane.read2Name);
    }
  }
  return names;
}

const std::string& AnalysisJob::copyFolder() const {
  return m_options.workingDirectory.empty() ? m_folder : m_options.workingDirectory;
}

std::string AnalysisJob::inputPath(const std::string& name) const {
  // An absolute name replaces the folder: "/data" with "x.gz" gives "/data/x.gz", but with
  // "/other/x.gz" it gives "/other/x.gz".
  return (std::filesystem::path(m_folder) / name).string();
}

void AnalysisJob::displayError(const std::string& message) { m_listener.jobMessage(message); }

void AnalysisJob::showField(WindowField field, const std::string& text) { m_listener.jobFieldChanged(field, text); }

std::vector<JobPatient> jobPatientsOfRunDirectory(const std::vector<std::string>& names, AnalysedLanes lanes,
                                                  std::int64_t onlySampleNo) {
  std::vector<JobPatient> patients;
  for (RunDirectoryPatient& patient : patientsOfRunDirectory(names, lanes)) {
    // Filtering after the grouping leaves the chosen sample's lanes and left-out pairs as they
    // would be in a job for all samples.
    if (onlySampleNo != 0 && patient.sampleNo != onlySampleNo) continue;
    patients.push_back({patient.sampleNo, std::move(patient.read1Name), std::move(patient.read2Name),
                        std::move(patient.lanes), patient.hasFilesOfOtherLanes, std::move(patient.pairsNotAnalysed)});
  }
  return patients;
}

}  // namespace tavlo
