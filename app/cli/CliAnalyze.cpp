/*
 * Carries one analysis from its command line to its exit status. Arguments are checked first, then
 * preferences, catalogue, input and outputs, so that a bad request ends with status 2 before the
 * job starts. The document then works on the main loop while the reporter listens to it, and the
 * loop's end hands control back for the writing. A signal closes the document through that same
 * loop, and is looked for again after the loop and after the writing. Replacements of output files
 * are held until finish(), so the outcome has to be set and the texts written before that call.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "CliCommon.h"
#include "CliInterrupt.h"
#include "CliOptions.h"
#include "CliPreferenceValues.h"
#include "CliJobReporter.h"
#include "CliWorkingFolder.h"
#include "calling/PreferenceTable.h"
#include "calling/RunProvenance.h"
#include "catalogue/CatalogueReader.h"
#include "document/ResultDocument.h"
#include "document/RunDirectoryScan.h"
#include "document/SampleSheet.h"
#include "document/TavloDocument.h"
#include "platform/MainLoop.h"
#include "platform/NumberFormat.h"
#include "platform/OverlayPreferences.h"
#include "platform/PreferencesStore.h"
#include "platform/ProcessorCount.h"
#include "platform/Utf8.h"
#include "platform/WholePath.h"
#include "platform/WorkerPool.h"

namespace tavlo::cli {

namespace {

// More threads than this are no use to a scan and are refused as a typo.
constexpr std::int64_t kMostThreads = 1024;

// The threads asked for, but no more than the processors this process may use: more only hold
// more batches in memory, and match no faster. Says so when it takes fewer, unless quiet.
std::size_t processorCountFor(std::int64_t asked, Verbosity verbosity) {
  // The number asked for has been checked to lie between 1 and kMostThreads, so the cast to an
  // unsigned type below cannot wrap. With 8 usable processors, 8 asked gives 8 without a word, and
  // 20 asked gives 8 with the note.
  const std::size_t usable = platform::usableProcessorCount();
  if (static_cast<std::size_t>(asked) <= usable) return static_cast<std::size_t>(asked);
  if (verbosity == Verbosity::normal)
    std::cerr << "tavlo-cli: --threads " << asked << " is more than the " << usable
              << (usable == 1 ? " processor" : " processors") << " this process may use; using " << usable << ".\n";
  return usable;
}

// Nothing ties this text to the parser: the defaults it tells, such as lane 1 and exact, are set
// on their own in runAnalyze, so a change of one has to be made in the other too.
constexpr std::string_view kAnalyzeHelp =
    "Usage: tavlo-cli analyze [--all [--sample N | --list-patients]] [--lanes all]\n"
    "                         [--catalogue FILE] [--save FILE.tavlo] [--report FILE]\n"
    "                         [--summary FILE] [--json FILE] [--table FILE] [--multiqc FILE]\n"
    "                         [--json-schema N] [--html FILE] [--set KEY=VALUE]... [--threads N]\n"
    "                         [--work-dir DIR] [--read-names exact|slash] [--sample-sheet FILE]\n"
    "                         [--quiet] INPUT\n"
    "\n"
    "Analyses the patient whose read-1 or read-2 FASTQ file (plain or .gz) INPUT is; its partner\n"
    "must lie beside it. With --all, analyses every patient of INPUT's directory one after the\n"
    "other (INPUT may then be the directory itself).\n"
    "\n"
    "  --all             analyse every patient of the run directory\n"
    "  --sample N        with --all: analyse sample number N alone, as among the others\n"
    "  --list-patients   with --all: print the patients (sample number, read-1 and read-2\n"
    "                    file, tab-separated) in the order they are analysed, and stop\n"
    "  --lanes all       read a sample's every lane (_L001_, _L002_, ...) as one patient\n"
    "                    (default: lane 1 only)\n"
    "  --catalogue FILE  the mutation catalogue (default: the bundled one, in share/tavlo/\n"
    "                    beside the program's bin/)\n"
    "  --save FILE       save the results as a result document\n"
    "  --report FILE     write the tab-separated report of every patient\n"
    "  --summary FILE    write the summary table (one line per patient)\n"
    "  --json FILE       write the run as one JSON document, with its provenance\n"
    "  --json-schema N   write the JSON in the layout of schema N: 2 (default) or 1, the\n"
    "                    layout before the sample sheet and the quality figures\n"
    "  --table FILE      write the long table: a row per catalogue entry and per result of each\n"
    "                    patient, and one per failed patient\n"
    "  --multiqc FILE    write a MultiQC custom-content table (FILE ends in _mqc.json or _mqc.tsv)\n"
    "  --html FILE       write the run report: one self-contained HTML file with the run's\n"
    "                    identity, every patient's calls and figures, and plots; prints to A4\n"
    "  --set KEY=VALUE   use VALUE for the preference KEY in this run only, in front of the\n"
    "                    preferences file, which stays as it is (repeatable); VALUE is\n"
    "                    bool:B, int:N, float:X or string:S, or without a prefix the kind the\n"
    "                    key's default has (see 'tavlo-cli defaults --help' for the keys)\n"
    "  --work-dir DIR    make the input copies and unassigned-reads files in a new folder of\n"
    "                    this run inside DIR instead of beside the inputs, which are only read;\n"
    "                    the folder is removed at the end unless leaveIntermediateFiles (all)\n"
    "                    or leaveFileForFailedToBeAssignedReads (those files) keep it\n"
    "  --threads N       compute on at most N threads at once (default, and at most: one per\n"
    "                    processor this process may use), so that a job given N processors\n"
    "                    uses N: two inflate a patient's inputs and come first, and workers\n"
    "                    match its reads on the processors they leave, N - 2 of them from N = 4\n"
    "                    on, N under 4; the results are the same for every N. With --all, four\n"
    "                    more inflate the next two patients' inputs ahead, sharing the N. Four\n"
    "                    more threads mostly wait: the main one, the one that cuts the reads\n"
    "                    into batches, one that removes working files and one that watches for\n"
    "                    signals (and one writes an unassigned-reads file that is kept). A run\n"
    "                    has N + 4 threads (N + 6 for N under 4), four more with --all\n"
    "  --sample-sheet FILE  the run's sample sheet: each patient's Sample_ID, Sample_Name and\n"
    "                    Sample_Project go into the JSON, the long table and the MultiQC table\n"
    "                    (default: SampleSheet.csv in the run folder or up to three folders\n"
    "                    above it); what disagrees with the files is noted, never a failure\n"
    "  --read-names RULE when the read names of a pair agree: 'exact' (default) when they\n"
    "                    are equal up to the first space, 'slash' also when they differ only\n"
    "                    by a final /1 in read 1 and /2 in read 2\n"
    "  --quiet           errors only: no progress line, no note of a --threads cap or of a\n"
    "                    working folder kept; why a patient failed, why a pair was left out\n"
    "                    and the catalogue's and settings' warnings are still told\n"
    "  -h, --help        show this help\n"
    "FILE '-' is standard output. Without any of the output options the summary table goes to\n"
    "standard output. A saved result document and the JSON record the run's provenance: program,\n"
    "command line, times, catalogue and its SHA-256, the preferences read, failed patients.\n"
    "When a patient failed, a FILE that exists already is left as it was: the results of the\n"
    "patients analysed go to FILE.incomplete beside it instead (res.tavlo: res.incomplete.tavlo).\n"
    "When every patient failed, nothing is written.\n"
    "A FILE that exists is replaced whole and keeps its owner and mode; a device or a FIFO is\n"
    "written in place. A FILE may not be read-only, an input of the run, the catalogue or\n"
    "another output, nor a FIFO that no process reads: the run is refused before it starts.\n"
    "\n"
    "Exit status: 0 every patient analysed, 1 a patient failed or a pair was left out (another\n"
    "pair has its sample number) or an output could not be written, 2 usage error, unusable\n"
    "catalogue, input or output, a preferences file that cannot be read or a default that\n"
    "cannot be stored in it, 130 or 143 interrupted by SIGINT or SIGTERM: the run's working\n"
    "files are removed, and no file is replaced.\n";

// The two values --lanes takes. The first is also what stands in when the option is not given, so
// both cases go through the same check.
constexpr std::string_view kLaneOne = "1";
constexpr std::string_view kEveryLane = "all";

// Reads digits alone: a sign, a space or a leading zero is refused. As "0" can never come out of
// it, the caller is free to let 0 mean that no sample was asked for. On false, sampleNo may hold a
// part of the number ("1x" leaves 1) and must not be used.
bool parseSampleNo(const std::string& text, std::int64_t& sampleNo) {
  // The length is checked before the loop, which limits how large the sum below can grow.
  if (text.empty() || text.size() > kMostSampleNoDigits || text[0] == '0') return false;
  sampleNo = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // For "12" the value goes from 0 to 1 and then to 1 * 10 + 2 = 12.
    sampleNo = sampleNo * 10 + (c - '0');
  }
  return sampleNo >= kFirstSampleNo;
}

// The patients a directory job of `dir` takes, one line each, in its order; refused as the job
// refuses them.
int listRunDirectoryPatients(const std::string& dir, AnalysedLanes lanes, const InterruptWatcher& interrupts) {
  // The error is kept apart from an empty list: without it a folder that cannot be read would be
  // told as one without patients.
  std::error_code listingError;
  const std::vector<std::string> names = listDirectoryNames(dir, listingError);
  if (listingError) {
    std::cerr << unreadableFolderMessage(dir, listingError) << '\n';
    return kExitUsage;
  }
  const std::vector<RunDirectoryPatient> patients = patientsOfRunDirectory(names, lanes);
  // The lines are gathered first and written after the loop, so a pair that is refused halfway
  // leaves no partial list on standard output.
  std::string lines;
  for (const RunDirectoryPatient& patient : patients) {
    // One patient with a missing partner refuses the whole list, even when the others are
    // complete.
    if (patient.read1Name.empty() || patient.read2Name.empty()) {
      std::cerr << unpairedPatientAlert(patient.sampleNo, patient.read1Name, patient.read2Name) << '\n';
      return kExitUsage;
    }
    lines += formatLong(patient.sampleNo) + "\t" + patient.read1Name + "\t" + patient.read2Name + "\n";
  }
  if (patients.empty()) {
    std::cerr << "No patient found in " << dir << ".\n";
    return kExitUsage;
  }
  // A reader that takes nothing (a stalled pipe) does not hold the list past a signal.
  OutputWriter output(RunOutcome::complete);
  output.holdReplacementsUntilFinish(interrupts.signalledFd());
  const bool written = output.writeText("-", lines);
  // The signal is asked about before the result of the write: a write that the signal cut short
  // then ends with 128 plus the signal's number (SIGINT is 2, so 130) and not with the status of a
  // failed output.
  if (const int signal = interrupts.signalReceived()) return 128 + signal;
  return written ? kExitSuccess : kExitAnalysisFailed;
}

// Why INPUT cannot be analysed as given, before any pair is looked for: it is missing, or it
// is a folder without --all. Empty when it can.
std::string inputProblem(const std::filesystem::path& input, bool all) {
  // stat follows symbolic links, so a link to a folder counts as the folder. Nothing else is
  // judged here: what kind of file INPUT is, and whether it has a partner, is left to the
  // document.
  struct stat status {};
  if (::stat(input.c_str(), &status) != 0) return "Cannot read " + input.string() + ": " + std::strerror(errno) + ".";
  if (S_ISDIR(status.st_mode) && !all) return input.string() + " is a folder: give --all to analyse its patients.";
  return "";
}

// The files no output of the run may replace: the catalogue, the input, the patient's pair, and
// every FASTQ file of the folder the inputs lie in (any lane), the raw reads of every patient.
std::vector<ProtectedFile> filesOfTheRun(const TavloDocument& document, const std::filesystem::path& input,
                                         const std::string& cataloguePath, const std::optional<std::string>& sampleSheet) {
  // Needs a document that has already taken the input, since the folder and the names of the pair
  // come from it.
  std::vector<ProtectedFile> files = {{"the catalogue", cataloguePath}};
  // A sheet named on the command line takes the place of the one found near the inputs; when there
  // is neither, no sheet is listed.
  if (const auto sheet = sampleSheet ? sampleSheet : findSampleSheet(document.fastqFileDir()))
    files.push_back({"the sample sheet", *sheet});
  std::error_code ec;
  // With the error code, is_directory answers false when the path cannot be examined, so such an
  // input is listed rather than passed over. A folder is left out, as its FASTQ files are added
  // one by one below.
  if (!std::filesystem::is_directory(input, ec)) files.push_back({"the input", input});
  const std::filesystem::path dir = document.fastqFileDir();
  // An empty name is passed over because dir / "" would name the folder itself.
  for (const std::string& name : {document.file1(), document.file2()})
    if (!name.empty()) files.push_back({"the input", dir / name});
  // Each name is put to the directory scan alone, and a result that is not empty means that the
  // name is that of a read file. Every lane is asked for even when the run reads lane 1 only, so
  // the file of another lane is protected as well.
  for (const std::string& name : listDirectoryNames(dir.string()))
    if (!patientsOfRunDirectory({name}, AnalysedLanes::all).empty()) files.push_back({"the input", dir / name});
  return files;
}

// The store's one-line message; the run is refused as an unusable input is.
int preferencesFailure(const std::string& message) {
  // Returns the status so that a caller can print the reason and leave in one statement.
  std::cerr << message << '\n';
  return kExitUsage;
}

}  // namespace

// Returns 2 for whatever is refused, 128 plus the signal's number when a signal ended the run, 1
// when the outcome is not complete or an output was not written, and 0 otherwise. Many of the
// steps can only stand where they do; the reasons are given beside them.
int runAnalyze(const std::vector<std::string>& args) {
  ParsedOptions options;
  std::string problem;
  // These options take a value, the ones in the braces below take none, and --set may be repeated.
  // A new option has to be entered in one of these places and in the help text.
  std::set<std::string> valueOptions = {"--catalogue", "--save",  "--report",     "--summary", "--work-dir",
                                        "--threads",   "--lanes", "--read-names", "--sample",
                                        "--sample-sheet"};
  valueOptions.merge(machineReadableOptionNames());
  MachineReadableTargets machineReadable;
  // The targets are not examined when --help is given, so "--help --json-schema 9" still shows the
  // help. An argument that the parser itself refuses is a usage error all the same.
  if (!parseOptions(args, {"--all", "--list-patients", "--quiet", "--help"}, valueOptions, {"--set"}, options, problem) ||
      (!options.has("--help") && !readMachineReadableTargets(options, machineReadable, problem)))
    return usageError("analyze", problem);
  if (options.has("--help")) {
    std::cout << kAnalyzeHelp;
    return kExitSuccess;
  }
  if (options.positional.size() != 1)
    return usageError("analyze", options.positional.empty() ? "missing INPUT." : "more than one INPUT given.");
  const auto readNames = options.value("--read-names").value_or("exact");
  if (readNames != "exact" && readNames != "slash")
    return usageError("analyze", "--read-names takes exact or slash, not '" + readNames + "'.");
  if (const auto workDir = options.value("--work-dir"); workDir && workDir->empty())
    return usageError("analyze", "--work-dir takes a folder, not ''.");
  const std::optional<std::string> sampleSheet = options.value("--sample-sheet");
  // With the error code the test answers false for a missing or unreachable path instead of
  // throwing, so these get the same message as a folder does.
  if (std::error_code ec; sampleSheet && !std::filesystem::is_regular_file(wholePath(*sampleSheet), ec))
    return usageError("analyze", "the sample sheet " + *sampleSheet + " is not a file.");
  // Stays 0 when --threads is not given. As a given value must be at least 1, the later test for
  // more than 0 tells the two cases apart.
  std::int64_t threads = 0;
  if (const auto text = options.value("--threads");
      text && (!parseInteger(*text, threads) || threads < 1 || threads > kMostThreads))
    return usageError("analyze", "--threads takes a whole number from 1 to " + formatLong(kMostThreads) + ", not '" +
                                     *text + "'.");
  platform::PreferencesStore file = platform::PreferencesStore::standardUserDefaults();
  // The run reads its own settings in front of the file, and its repairs stay with them.
  platform::OverlayPreferences preferences(file);
  // Settings are read while the preferences file is still untouched, so a mistyped one ends the
  // command without having stored any default.
  for (const std::string& setting : options.valuesOf("--set")) {
    std::string key;
    platform::PreferenceValue value;
    if (!parseRunSetting(setting, key, value, problem)) return usageError("analyze", problem);
    preferences.hold(key, std::move(value));
  }
  const std::string lanes = options.value("--lanes").value_or(std::string(kLaneOne));
  if (lanes != kLaneOne && lanes != kEveryLane)
    return usageError("analyze", "--lanes takes 'all' or '1', not '" + lanes + "'.");
  const bool all = options.has("--all");
  const bool listPatients = options.has("--list-patients");
  // 0 stands for every patient, which is safe to tell apart because parseSampleNo refuses it as an
  // input.
  std::int64_t sampleNo = 0;
  if (auto sample = options.value("--sample"); sample && !parseSampleNo(*sample, sampleNo))
    return usageError("analyze", "--sample takes a sample number (a whole number from 1), not '" + *sample + "'.");
  // Both options choose among the patients of a directory, so they mean nothing for a single pair.
  // When both are given without --all, the message names --list-patients.
  if ((listPatients || sampleNo != 0) && !all)
    return usageError("analyze", std::string(listPatients ? "--list-patients" : "--sample") + " needs --all.");
  if (listPatients && sampleNo != 0) return usageError("analyze", "--list-patients and --sample exclude each other.");
  // Before any thread starts, so that every thread leaves the two signals to the watcher.
  InterruptWatcher interrupts;
  // A run whose settings cannot be known, or whose defaults cannot be kept, is refused before
  // it makes anything: its calls would be made with values nobody chose.
  if (!file.canBeRead(problem)) return preferencesFailure(problem);
  // Keys the file holds nothing under before this run stores the defaults: their values are defaults.
  const auto defaultedAtStart = absentPreferenceKeys(file);
  // The defaults go into the file itself and not into the overlay, so the values of --set are not
  // stored with them. The absent keys had to be collected before this call, which fills them.
  if (!writeApplicationStartDefaults(file, problem)) return preferencesFailure(problem);
  const std::filesystem::path input = options.positional.front();
  std::filesystem::path cataloguePath;
  if (const auto given = options.value("--catalogue")) {
    // A given path is not examined here; TavloDocument::create() reads the catalogue and gives the
    // reason when it cannot.
    cataloguePath = *given;
  } else if (!findDefaultCatalogue(executableDirectory(), cataloguePath, problem)) {
    std::cerr << problem << " Give one with --catalogue FILE.\n";
    return kExitUsage;
  }

  const Verbosity verbosity = options.has("--quiet") ? Verbosity::quiet : Verbosity::normal;
  platform::MainLoop loop;
  CliJobReporter reporter(loop, verbosity);
  std::string message;
  // These outlive the document, whose jobs use them.
  std::unique_ptr<platform::WorkerPool> ownWorkers;
  // Locals are destroyed in reverse order: first the document, then this folder, then the workers.
  // Moving the document's declaration above them would leave its jobs with pointers to things
  // already gone.
  std::unique_ptr<RunWorkingFolder> workingFolder;
  // The document gets the overlay and not the file, which is how the values of --set reach the
  // analysis.
  auto document = TavloDocument::create(loop, preferences, cataloguePath, message);
  if (!document) {
    std::cerr << message << '\n';
    return kExitUsage;
  }
  // Without --threads the document's own choice of workers stays. With 64 asked for on 8
  // processors, the count is brought down to 8 first, and the pool is sized from that 8 and not
  // from 64.
  if (threads > 0) {
    const std::size_t processors = processorCountFor(threads, verbosity);
    ownWorkers = std::make_unique<platform::WorkerPool>(platform::WorkerPool::workerCountFor(processors),
                                                        platform::TaskFailureHandler{}, processors);
    // The job options hold a plain pointer; ownWorkers keeps the ownership and must not be reset
    // while a job can run.
    document->jobOptions().workers = ownWorkers.get();
  }
  if (readNames == "slash") document->jobOptions().readNameRule = ReadNameRule::slashSuffix;
  // args holds neither the program nor the command, so both are put in front to give the
  // provenance a command line that reads as it was typed.
  std::vector<std::string> commandLine = {"tavlo-cli", "analyze"};
  commandLine.insert(commandLine.end(), args.begin(), args.end());
  document->setProvenanceOrigin("tavlo-cli", TAVLO_VERSION, std::move(commandLine), defaultedAtStart);
  const AnalysedLanes analysedLanes = lanes == kEveryLane ? AnalysedLanes::all : AnalysedLanes::first;
  document->jobOptions().lanes = analysedLanes;
  document->jobOptions().onlySampleNo = sampleNo;
  // A signal closes the document: the job stops at its next batch or copy block and removes
  // what it made, and the loop ends once it has.
  interrupts.onInterrupt([&loop, &document] {
    // The handler does no more than post: the closing itself runs as a task of the loop, and the
    // loop is told to quit from the callback that close() is given.
    loop.post([&loop, &document] { document->close([&loop] { loop.quit(); }); });
  });
  // The handler holds references to the loop and the document. This guard is declared after both
  // and so is destroyed before them on every return below, the early ones included, while the
  // watcher, declared earlier, is still there to take the empty handler.
  struct ForgetHandler {
    InterruptWatcher& watcher;
    ~ForgetHandler() { watcher.onInterrupt({}); }
  } forgetHandler{interrupts};  // before the loop and the document go
  if (const char* hold = std::getenv("TAVLO_TEST_HOLD_AT")) holdAtCheckpointForTests(*document, hold, interrupts);
  if (const std::string problem = inputProblem(input, all); !problem.empty()) {
    std::cerr << problem << '\n';
    return kExitUsage;
  }
  std::error_code ec;
  // --all with a file as INPUT goes the second way: the document is opened from that file, and
  // analyzeAll() is still what runs further down.
  if (all && std::filesystem::is_directory(input, ec)) {
    document->openRunDirectory(input);
  } else if (!document->readFromURL(input, kFastqTypeName, reporter)) {
    return kExitUsage;
  }
  // Leaves before the named outputs are opened, so an output option given beside --list-patients
  // creates or touches no file.
  if (listPatients) return listRunDirectoryPatients(document->fastqFileDir(), analysedLanes, interrupts);
  // Every output is checked, and those written in place opened, before anything is made.
  OutputWriter output;
  if (!output.open("analyze", namedOutputsOf(options), filesOfTheRun(*document, input, cataloguePath, sampleSheet)))
    return kExitUsage;
  output.holdReplacementsUntilFinish(interrupts.signalledFd());
  // The defaults a window stores as it loads, stored as the desktop's own run would.
  if (!writeWindowLoadDefaults(preferences, problem)) return preferencesFailure(problem);
  if (const auto workDir = options.value("--work-dir")) {
    // Refused before anything is made in it, as the job would refuse the folder made.
    if (problem = platform::notUtf8PathReason("The working folder", wholePath(*workDir).string()); !problem.empty()) {
      std::cerr << problem << '\n';
      return kExitUsage;
    }
    // Made after the outputs were accepted, so a refused output leaves no new folder behind.
    workingFolder = RunWorkingFolder::make(*workDir, verbosity, problem);
    if (!workingFolder) return usageError("analyze", problem);
    document->jobOptions().workingDirectory = workingFolder->path().string();
  }
  if (sampleSheet) document->jobOptions().sampleSheetPath = *sampleSheet;
  // The reporter has to listen before the analysis is started, or what is told during the start
  // would be missed.
  document->addJobListener(reporter);
  // The loop runs only when a job was started; otherwise nothing would ever end it. A start that
  // was refused goes on to the checks below.
  if (all ? document->analyzeAll() : document->analyze()) loop.run();
  // Comes before the signal is looked at, so that an interrupted run also has its settings on kept
  // files applied. There are no job settings when no job got that far.
  if (workingFolder && document->jobSettings()) workingFolder->keepFiles(*document->jobSettings());
  if (const int signal = interrupts.signalReceived()) {
    // Ends the line the progress stands on, so that the message about the interruption begins on a
    // line of its own.
    reporter.finishProgressLine();
    return reportInterrupted(signal);
  }

  const auto& patients = document->results().summaryForEachPatientMutAr;
  // Asked before the patients are counted: after an alert the list may well be empty, and a second
  // message about missing patients would hide the real reason.
  if (reporter.alertShown()) return kExitUsage;
  // An empty result means that no patient was found only if none failed either. When all failed,
  // the run goes on to the outcome below and ends with status 1.
  if (all && patients.empty() && reporter.failedPatients() == 0) {
    if (sampleNo != 0)
      std::cerr << "No patient has the sample number " << sampleNo << " in " << document->fastqFileDir() << ".\n";
    else
      std::cerr << "No patient found in " << document->fastqFileDir() << ".\n";
    return kExitUsage;
  }

  const auto report = options.value("--report");
  auto summary = options.value("--summary");
  const auto save = options.value("--save");
  // --json-schema alone does not count as an output, because any() looks at the file targets, so
  // the summary still goes to standard output.
  if (!report && !summary && !save && !machineReadable.any()) summary = "-";
  // With three patients, no failure gives complete, one failure gives incomplete, and three
  // failures leave no results and give nothingAnalysed.
  const RunOutcome outcome = reporter.failedPatients() == 0 ? RunOutcome::complete
                             : patients.empty()         ? RunOutcome::nothingAnalysed
                                                        : RunOutcome::incomplete;
  // Has to come before the first write, as the outcome decides whether a result goes to the named
  // file, to the incomplete one beside it, or nowhere.
  output.setOutcome(outcome);
  if (save) output.saveDocument(*save, prepareResultDocument(document->results(), document->runProvenance()));
  writeReportAndSummary(output, patients, report, summary);
  writeMachineReadableOutputs(output, patients, document->runProvenance(), machineReadable);
  // The replacements held back until now are made here, so stopped() and allWritten() have their
  // final answer only after this call.
  output.finish();
  if (const int signal = interrupts.signalReceived()) {
    // A signal while an output waited for its reader ends the writing there, and no file is
    // replaced; one that came once every file was replaced leaves them whole.
    std::cerr << (output.stopped() ? "The run was interrupted while its results were written; no file was replaced.\n"
                                   : "The run was interrupted once its results were written; they are whole.\n");
    return 128 + signal;
  }
  // An incomplete outcome gives status 1 even when all its files were written.
  if (outcome != RunOutcome::complete || !output.allWritten()) return kExitAnalysisFailed;
  return kExitSuccess;
}

}  // namespace tavlo::cli
