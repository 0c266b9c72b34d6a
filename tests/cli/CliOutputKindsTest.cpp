// What an output may be, and what it may not: every kind of path given to every output option
// of analyze, show and merge. A regular file is replaced whole keeping its owner and mode, a
// device or a FIFO is written in place, and a read-only file, an input, the catalogue, a
// document read, another output or a FIFO that nobody reads is refused before anything is made.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliTestNames.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// More than any run here takes by far; a run that takes longer is taken to wait for ever.
constexpr auto kDeadline = 10s;
// Room for every output of the demonstration run in a FIFO that the test reads only afterwards.
constexpr int kFifoRoom = 1 << 20;
constexpr uid_t kOtherOwner = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;  // nogroup

struct CliRun {
  int exitCode = -1;  // 128 + N for a run ended by signal N
  bool waitedForEver = false;
  std::string standardError;
};

// tavlo-cli started with `args` in `folder`, its standard output going to `standardOutput` or,
// when that is empty, into a pipe nobody reads any more (its reader closed), as `| head -1`
// leaves it, and its standard error to a file in `folder`. SIGPIPE has its default action, as
// in a shell.
pid_t startCli(const std::vector<std::string>& args, const fs::path& folder, const fs::path& config,
               const fs::path& standardOutput) {
  std::vector<std::string> argv = {kCli};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config.string(), "LANG=C.UTF-8"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (!text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("LANG=")) environment.push_back(text);
  }
  std::vector<char*> argp;
  for (std::string& text : argv) argp.push_back(text.data());
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  const fs::path errors = folder / ".stderr";

  int closedPipe[2] = {-1, -1};
  if (standardOutput.empty() && ::pipe(closedPipe) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(folder.c_str()) != 0) _exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out =
        standardOutput.empty() ? closedPipe[1] : ::open(standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (standardOutput.empty()) ::close(closedPipe[0]);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (standardOutput.empty()) {
    ::close(closedPipe[0]);
    ::close(closedPipe[1]);
  }
  return pid;
}

// Waits for the run started in `folder` to end; one still going at the deadline is killed.
CliRun finishCli(pid_t pid, const fs::path& folder) {
  CliRun run;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.waitedForEver = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.standardError = readFile(folder / ".stderr");
  fs::remove(folder / ".stderr");
  return run;
}

CliRun runCli(const std::vector<std::string>& args, const fs::path& folder, const fs::path& config,
              const fs::path& standardOutput) {
  return finishCli(startCli(args, folder, config, standardOutput), folder);
}

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

std::size_t entriesIn(const fs::path& folder) {
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folder)) entries += entry.path().filename() != ".stderr";
  return entries;
}

// One command with one output option.
struct Output {
  std::string command;  // analyze, show or merge
  std::string option;   // --save, --report, ...
  // The end a file for this option must have: MultiQC finds its table by "_mqc.tsv".
  std::string ending() const {
    if (option == "--multiqc") return "_mqc.tsv";
    if (option == "--html") return ".html";
    return option == "--save" ? ".tavlo" : ".txt";
  }
  // Another output option of the command, for the cases that need two.
  std::string otherOption() const { return option == "--summary" ? "--report" : "--summary"; }
};

const std::vector<Output>& everyOutput() {
  static const std::vector<Output> outputs = [] {
    std::vector<Output> all;
    for (const char* command : {"analyze", "show", "merge"})
      for (const char* option : {"--save", "--report", "--summary", "--json", "--table", "--multiqc", "--html"})
        if (std::string(command) != "show" || std::string(option) != "--save") all.push_back({command, option});
    return all;
  }();
  return outputs;
}

class OutputKinds;

// One kind of path. `make` prepares the path for `output` in `folder` and returns it, with any
// other arguments the case needs; `check` looks at what the run did.
struct Case {
  std::string name;
  bool root = false;  // only the superuser can make it (a device node)
  std::function<std::vector<std::string>(OutputKinds&, const Output&, const fs::path& folder, fs::path& target)> make;
  std::function<void(OutputKinds&, const Output&, const fs::path& folder, const fs::path& target, const CliRun&)> check;
  bool closedStandardOutput = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OutputKinds : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    s_work = new TempDir("tavlo-output-kinds");
    s_config = new TempDir("tavlo-output-kinds-config");
    ASSERT_EQ(runProcess({kGenerator, "--out", demo().string()}).exitCode, 0);
    const ProcessResult saved = runProcess({kCli, "analyze", "--all", "--save", document().string(), demo().string()},
                                           {"XDG_CONFIG_HOME=" + s_config->path().string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.standardError;
  }
  static void TearDownTestSuite() {
    delete s_work;
    delete s_config;
  }

 public:
  static fs::path demo() { return *s_work / "demo"; }
  static fs::path document() { return *s_work / "run.tavlo"; }
  static fs::path read2() { return demo() / "Delta_S1_L001_R2_001.fastq.gz"; }

  // The command's arguments around its output arguments.
  static std::vector<std::string> commandLine(const Output& output, std::vector<std::string> outputArgs,
                                              const std::vector<std::string>& extra) {
    std::vector<std::string> args = {output.command};
    if (output.command == "analyze") args.push_back("--all");
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), outputArgs.begin(), outputArgs.end());
    args.push_back(output.command == "analyze" ? demo().string() : document().string());
    return args;
  }

  CliRun runIn(const std::vector<std::string>& args, const fs::path& folder, bool closedOutput) {
    return runCli(args, folder, s_config->path(), closedOutput ? fs::path() : folder / ".stdout");
  }

  int fifoReader = -1;

 private:
  static TempDir* s_work;
  static TempDir* s_config;
};

TempDir* OutputKinds::s_work = nullptr;
TempDir* OutputKinds::s_config = nullptr;

using Args = std::vector<std::string>;

// A file with an old content, replaced by the run.
void expectReplaced(const fs::path& file, const CliRun& run) {
  EXPECT_EQ(run.exitCode, 0) << run.standardError;
  const std::string content = readFile(file);
  EXPECT_FALSE(content.empty());
  EXPECT_NE(content, "old");
}

const std::vector<Case> kCases = {
    {"RegularFileOfAnotherOwnerKeepsOwnerAndMode", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("results" + output.ending());
       writeFile(target, "old");
       ::chmod(target.c_str(), 0664);
       if (::geteuid() == 0) {
         EXPECT_EQ(::chown(target.c_str(), kOtherOwner, kOtherGroup), 0);
       }
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path& folder, const fs::path& target, const CliRun& run) {
       expectReplaced(target, run);
       EXPECT_EQ(modeOf(target) & 07777, 0664u);
       struct stat status {};
       ASSERT_EQ(::stat(target.c_str(), &status), 0);
       if (::geteuid() == 0) {
         EXPECT_EQ(status.st_uid, kOtherOwner);
         EXPECT_EQ(status.st_gid, kOtherGroup);
       }
       EXPECT_EQ(entriesIn(folder), 2u);  // the file and standard output's; no temporary file
     }},
    {"ReadOnlyFileIsRefusedAndKept", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("results" + output.ending());
       writeFile(target, "old");
       ::chmod(target.c_str(), 0444);
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path&, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 2);
       EXPECT_EQ(run.standardError, "Cannot write " + target.string() + ": the file is read-only (mode 0444).\n");
       EXPECT_EQ(readFile(target), "old");
       EXPECT_EQ(modeOf(target) & 07777, 0444u);
     }},
    {"PrivateFileStaysPrivate", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("results" + output.ending());
       writeFile(target, "old");
       ::chmod(target.c_str(), 0600);
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path&, const fs::path& target, const CliRun& run) {
       expectReplaced(target, run);
       EXPECT_EQ(modeOf(target) & 07777, 0600u);
     }},
    {"SymbolicLinkStaysAndItsPrivateTargetIsReplaced", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       fs::create_directory(folder / "kept");
       writeFile(folder / "kept" / ("latest" + output.ending()), "old");
       ::chmod((folder / "kept" / ("latest" + output.ending())).c_str(), 0600);
       target = folder / ("link" + output.ending());
       fs::create_symlink(fs::path("kept") / ("latest" + output.ending()), target);
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output& output, const fs::path& folder, const fs::path& target, const CliRun& run) {
       EXPECT_TRUE(fs::is_symlink(target));
       const fs::path file = folder / "kept" / ("latest" + output.ending());
       expectReplaced(file, run);
       EXPECT_EQ(modeOf(file) & 07777, 0600u);
       EXPECT_EQ(entriesIn(folder / "kept"), 1u);
     }},
    {"DeviceNodeIsWrittenInPlace", true,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("null" + output.ending());
       EXPECT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path& folder, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 0) << run.standardError;
       EXPECT_TRUE(S_ISCHR(modeOf(target)));
       EXPECT_EQ(entriesIn(folder), 2u);
     }},
    {"FifoWithAReaderIsWrittenInPlace", false,
     [](OutputKinds& test, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("fifo" + output.ending());
       EXPECT_EQ(::mkfifo(target.c_str(), 0644), 0);
       test.fifoReader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       ::fcntl(test.fifoReader, F_SETPIPE_SZ, kFifoRoom);
       return Args{output.option, target.string()};
     },
     [](OutputKinds& test, const Output& output, const fs::path&, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 0) << run.standardError;
       EXPECT_TRUE(S_ISFIFO(modeOf(target)));
       std::string received;
       char buffer[65536];
       for (ssize_t got; (got = ::read(test.fifoReader, buffer, sizeof buffer)) > 0;)
         received.append(buffer, static_cast<std::size_t>(got));
       ::close(test.fifoReader);
       EXPECT_FALSE(received.empty());
       if (output.option == "--save") {
         EXPECT_EQ(received.rfind("bplist00", 0), 0u);
       }
     }},
    {"FifoWithoutAReaderIsRefusedAtOnce", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("fifo" + output.ending());
       EXPECT_EQ(::mkfifo(target.c_str(), 0644), 0);
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path&, const fs::path& target, const CliRun& run) {
       EXPECT_FALSE(run.waitedForEver) << "the run waited for a reader";
       EXPECT_EQ(run.exitCode, 2);
       EXPECT_EQ(run.standardError, "Cannot write " + target.string() + ": no process reads this FIFO.\n");
       EXPECT_TRUE(S_ISFIFO(modeOf(target)));
     }},
    {"SameFileAsAnInputIsRefused", false,
     [](OutputKinds& test, const Output& output, const fs::path& folder, fs::path& target) {
       const fs::path input = output.command == "analyze" ? test.read2() : test.document();
       // A name MultiQC takes leads to the input by a link: the same file all the same.
       target = input;
       if (output.option == "--multiqc") {
         target = folder / ("input" + output.ending());
         fs::create_symlink(input, target);
       }
       return Args{output.option, target.string()};
     },
     [](OutputKinds& test, const Output& output, const fs::path&, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 2);
       const fs::path input = output.command == "analyze" ? test.read2() : test.document();
       const std::string role = output.command == "analyze" ? "the input " : "the document ";
       EXPECT_NE(run.standardError.find(output.option + " " + target.string() + " is " + role), std::string::npos)
           << run.standardError;
       EXPECT_NE(run.standardError.find(input.filename().string() + ": an output may not replace it."),
                 std::string::npos)
           << run.standardError;
       const std::string kept = output.command == "analyze" ? "\x1f\x8b" : "bplist00";  // gzip data, a document
       EXPECT_EQ(readFile(input).rfind(kept, 0), 0u);
     }},
    {"SameFileAsTheCatalogueIsRefused", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("catalogue" + output.ending());
       fs::copy_file(fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt", target);
       if (output.command != "analyze") return Args{};  // only an analysis reads a catalogue
       return Args{"--catalogue", target.string(), output.option, target.string()};
     },
     [](OutputKinds&, const Output& output, const fs::path&, const fs::path& target, const CliRun& run) {
       if (output.command != "analyze") return;
       EXPECT_EQ(run.exitCode, 2);
       EXPECT_NE(run.standardError.find(output.option + " " + target.string() + " is the catalogue " + target.string() +
                                        ": an output may not replace it."),
                 std::string::npos)
           << run.standardError;
       EXPECT_EQ(readFile(target), readFile(fs::path(TAVLO_SOURCE_RESOURCE_DIR) / "ReferenceNucleotideSequence.txt"));
     }},
    {"SameFileAsAnotherOutputIsRefused", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / ("results" + output.ending());
       const std::string otherSpelling = (folder / "." / ("results" + output.ending())).string();
       return Args{output.option, target.string(), output.otherOption(), otherSpelling};
     },
     [](OutputKinds&, const Output& output, const fs::path& folder, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 2);
       const std::string other = output.otherOption() + " " + (folder / "." / target.filename()).string();
       const std::string mine = output.option + " " + target.string();
       const bool mineFirst = output.option == "--save" || output.option == "--report";
       EXPECT_NE(run.standardError.find((mineFirst ? mine : other) + " and " + (mineFirst ? other : mine) +
                                        " are the same file: each output needs a file of its own."),
                 std::string::npos)
           << run.standardError;
       EXPECT_FALSE(fs::exists(target));
     }},
    {"ClosedStandardOutputFailsAloneAndTheOtherOutputsAreWritten", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / "other.txt";
       if (output.option == "--multiqc") return Args{};  // its name must end in _mqc.tsv: never "-"
       return Args{output.option, "-", output.otherOption(), target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path&, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 1) << run.standardError;
       EXPECT_EQ(run.standardError, "Cannot write to standard output: it was closed.\n");
       EXPECT_FALSE(readFile(target).empty());
     },
     true},
    {"NameOf250CharactersIsWritten", false,
     [](OutputKinds&, const Output& output, const fs::path& folder, fs::path& target) {
       target = folder / (std::string(250 - output.ending().size(), 'n') + output.ending());
       return Args{output.option, target.string()};
     },
     [](OutputKinds&, const Output&, const fs::path& folder, const fs::path& target, const CliRun& run) {
       EXPECT_EQ(run.exitCode, 0) << run.standardError;
       EXPECT_FALSE(readFile(target).empty());
       EXPECT_EQ(entriesIn(folder), 2u);
     }},
};

TEST_P(OutputKinds, EveryOutputOfEveryCommand) {
  const Case& c = GetParam();
  if (c.root && ::geteuid() != 0) GTEST_SKIP() << "only the superuser makes a device node";
  TempDir cases{"tavlo-output-case"};
  for (const Output& output : everyOutput()) {
    SCOPED_TRACE(output.command + " " + output.option);
    const fs::path folder = cases / (output.command + output.option);
    fs::create_directory(folder);
    fs::path target;
    const std::vector<std::string> outputArgs = c.make(*this, output, folder, target);
    if (outputArgs.empty()) continue;
    const CliRun run = runIn(commandLine(output, outputArgs, {}), folder, c.closedStandardOutput);
    c.check(*this, output, folder, target, run);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, OutputKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A signal while an output waits for its reader (a FIFO whose reader reads nothing) ends the
// run at once with the signal's status and one line, and no file has been replaced: the others
// replace their targets only once every output is written.
TEST(OutputWriting, ASignalWhileAnOutputWaitsForItsReaderEndsTheRunAndReplacesNoFile) {
  TempDir work{"tavlo-output-signal"};
  TempDir config{"tavlo-output-signal-config"};
  ASSERT_EQ(runProcess({kGenerator, "--out", (work / "demo").string()}).exitCode, 0);
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path folder = work / ("signal" + std::to_string(signal));
    fs::create_directory(folder);
    const fs::path saved = folder / "results.tavlo";
    writeFile(saved, "old");
    const fs::path fifo = folder / "run.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int room = ::fcntl(reader, F_SETPIPE_SZ, 4096);  // far less than the run's JSON
    ASSERT_GT(room, 0);
    const pid_t pid =
        startCli({"analyze", "--all", "--save", saved.string(), "--json", fifo.string(), (work / "demo").string()},
                 folder, config.path(), folder / ".stdout");
    // The run waits once the FIFO is full.
    int buffered = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while ((::ioctl(reader, FIONREAD, &buffered) != 0 || buffered < room) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(5ms);
    EXPECT_EQ(buffered, room) << "the run never filled the FIFO";
    ::kill(pid, signal);
    const CliRun run = finishCli(pid, folder);
    ::close(reader);
    EXPECT_FALSE(run.waitedForEver) << "the signal was not taken";
    EXPECT_EQ(run.exitCode, 128 + signal);
    EXPECT_EQ(run.standardError, "The run was interrupted while its results were written; no file was replaced.\n");
    EXPECT_TRUE(readFile(saved) == "old") << "the saved document was replaced";
    EXPECT_EQ(entriesIn(folder), 3u);  // results.tavlo, run.json and standard output's file: no temporary file
  }
}

// The file that takes the results of an incomplete run instead of an existing output has a name
// that fits the folder, even where "<stem>.incomplete<ext>" would not.
TEST(OutputWriting, AnIncompleteRunsFileForALongNameFitsTheFolder) {
  TempDir run{"tavlo-output-incomplete"};
  TempDir config{"tavlo-output-incomplete-config"};
  std::string records;
  for (int i = 0; i < 4; ++i) records += "@r" + std::to_string(i) + "\nACGTACGTACGTACGTACGT\n+\nFFFFFFFFFFFFFFFFFFFF\n";
  writeFile(run / "P1_S1_L001_R1_001.fastq", records);
  writeFile(run / "P1_S1_L001_R2_001.fastq", records);
  writeFile(run / "P2_S2_L001_R1_001.fastq", records);
  writeFile(run / "P2_S2_L001_R2_001.fastq", records.substr(0, records.size() - 25));  // cut short in a record
  TempDir out{"tavlo-output-incomplete-out"};
  const fs::path summary = out / (std::string(246, 's') + ".txt");
  writeFile(summary, "old");
  const CliRun result = runCli({"analyze", "--all", "--summary", summary.string(), run.path().string()}, out.path(),
                               config.path(), out / ".stdout");
  EXPECT_EQ(result.exitCode, 1) << result.standardError;
  EXPECT_EQ(readFile(summary), "old");
  const std::string said = "Not every patient was analysed: the results went to ";
  const std::size_t at = result.standardError.find(said);
  ASSERT_NE(at, std::string::npos) << result.standardError;
  const std::size_t start = at + said.size();
  const fs::path instead = result.standardError.substr(start, result.standardError.find("; ", start) - start);
  EXPECT_LE(instead.filename().string().size(), static_cast<std::size_t>(NAME_MAX));
  EXPECT_TRUE(instead.filename().string().ends_with(".incomplete.txt")) << instead;
  EXPECT_NE(readFile(instead).find("P1_S1_L001_R1_001.fastq"), std::string::npos) << instead;
}

}  // namespace
