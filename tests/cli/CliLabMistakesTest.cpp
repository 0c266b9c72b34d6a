/*
 * Runs the program with unusable preferences, given on the command line, stored in the file or
 * caused by the configuration folder, and checks which ones stop it and which it replaces. The
 * generator makes one demo run for the whole suite, and each case gets its own configuration and
 * output folders. A case prepares its configuration, runs the command and has its messages and
 * files compared. Where the run goes on, a second run with the value set explicitly must give the
 * same summary, which proves that the value named in the message is the one used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"

namespace {

// The names in a folder, to see that a refused run made nothing there.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A preferences file with the defaults and one key holding `text` as a string.
std::string preferencesWith(const std::string& key, const std::string& text) {
  std::string dict;
  // Only the named key gets the text; the other two keep the values listed here, so a case has a
  // single bad setting. The text goes into the XML unescaped and must therefore hold no markup
  // characters.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"nD1Threshold", "500"}, {"nD2Threshold", "10"}, {"copyNumberOfInternalControl", "100000"}}) {
    dict += "<key>" + name + "</key><string>" + (name == key ? text : value) + "</string>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>\n";
}

// What a laboratory gets wrong with the preferences, and what the tool must then do.
struct Mistake {
  std::string name;
  // Prepares the configuration folder; answers the environment of the run.
  std::vector<std::string> (*prepare)(const fs::path& config);
  std::vector<std::string> args;  // "<demo>" and "<out>" stand for the run folder and an output folder
  int exitCode;
  std::string standardError;     // "<config>" stands for the configuration folder
  // For a run that goes on: the --set arguments that give the same summary.
  std::vector<std::string> sameSummaryAs;
};

// gtest names a case by its name alone.
void PrintTo(const Mistake& mistake, std::ostream* out) { *out << mistake.name; }

// No preferences file is made here, so the run starts from the program's defaults.
std::vector<std::string> fresh(const fs::path& config) { return {"XDG_CONFIG_HOME=" + config.string()}; }

// A folder stands where the file belongs: the path exists, yet cannot be read as a regular file.
std::vector<std::string> fileIsAFolder(const fs::path& config) {
  fs::create_directories(config / "tavlo" / "preferences.plist");
  return fresh(config);
}

// Linux lets no process create a folder in /proc/self, so this fails for root as well, where
// taking away write permission would not.
std::vector<std::string> folderCannotBeMade(const fs::path&) { return {"XDG_CONFIG_HOME=/proc/self"}; }

// A regular file in the middle of the path makes the system answer "Not a directory". The expected
// message names a path under HOME/.config, so this case also covers that way of finding the
// preferences.
std::vector<std::string> homeUnderAFile(const fs::path& config) {
  writeFile(config / "file", "");
  return {"XDG_CONFIG_HOME=", "HOME=" + (config / "file" / "home").string()};
}

// The table holds plain function pointers, which cannot carry captured values; as template
// arguments, the key and the text become part of a separate function for each case.
template <const char* key, const char* text>
std::vector<std::string> stored(const fs::path& config) {
  fs::create_directories(config / "tavlo");
  writeFile(config / "tavlo" / "preferences.plist", preferencesWith(key, text));
  return fresh(config);
}

// These are named arrays because a string literal cannot be a template argument itself.
constexpr char kND1[] = "nD1Threshold";
constexpr char kCopies[] = "copyNumberOfInternalControl";
constexpr char kZero[] = "0";
constexpr char kLetters[] = "abc";
constexpr char kGrouped[] = "100,000";

const std::string kAnalyze = "analyze";
// The middle of a message: the setting's name goes before it, the refused text and the closing
// quote after it. It has to be defined above the table, since objects of one source file are
// initialised in order of definition.
const std::string kRefusedSetting = " takes a whole number from 1 to 2147483647, not '";

// A bad value given in a command is refused with exit code 2, while a bad stored value is reported
// and the run goes on. The replacement differs: '100,000' and 'abc' give way to the defaults
// 100000 and 500, but a stored threshold of 0 becomes 100, not 500. The refusal quotes the
// argument as typed, so --set shows 'int:0' where defaults write -int shows '0'. 99999999999 lies
// above the upper limit 2147483647.
const std::vector<Mistake> kMistakes = {
    {"PreferencesFileIsAFolder", fileIsAFolder, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--save", "<out>/D.tavlo"},
     2, "The preferences file <config>/tavlo/preferences.plist cannot be read: not a regular file.\n", {}},
    {"ConfigurationFolderCannotBeMade", folderCannotBeMade,
     {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--save", "<out>/D.tavlo"}, 2,
     "The preferences file /proc/self/tavlo/preferences.plist cannot be written: its folder /proc/self/tavlo cannot "
     "be made (No such file or directory).\n",
     {}},
    {"HomeLiesUnderAFile", homeUnderAFile, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--save", "<out>/D.tavlo"},
     2, "The preferences file <config>/file/home/.config/tavlo/preferences.plist cannot be read: Not a directory.\n", {}},
    {"SetCopyNumberBelowOne", fresh,
     {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--set", "copyNumberOfInternalControl=-5"}, 2,
     "tavlo-cli analyze: --set copyNumberOfInternalControl: copyNumberOfInternalControl" + kRefusedSetting +
         "-5'.\nTry 'tavlo-cli analyze --help'.\n",
     {}},
    {"SetThresholdZero", fresh, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--set", "nD1Threshold=int:0"}, 2,
     "tavlo-cli analyze: --set nD1Threshold: nD1Threshold" + kRefusedSetting +
         "int:0'.\nTry 'tavlo-cli analyze --help'.\n",
     {}},
    {"SetThresholdBeyondRange", fresh,
     {kAnalyze, "--all", "<demo>", "--summary", "<out>/S", "--set", "nD1Threshold=99999999999"}, 2,
     "tavlo-cli analyze: --set nD1Threshold: nD1Threshold" + kRefusedSetting +
         "99999999999'.\nTry 'tavlo-cli analyze --help'.\n",
     {}},
    {"WriteGroupedCopyNumber", fresh, {"defaults", "write", "copyNumberOfInternalControl", "-string", "100,000"}, 2,
     "tavlo-cli defaults: copyNumberOfInternalControl" + kRefusedSetting + "100,000'.\nTry 'tavlo-cli defaults --help'.\n",
     {}},
    {"WriteThresholdZero", fresh, {"defaults", "write", "nD1Threshold", "-int", "0"}, 2,
     "tavlo-cli defaults: nD1Threshold" + kRefusedSetting + "0'.\nTry 'tavlo-cli defaults --help'.\n", {}},
    {"WriteFractionalThreshold", fresh, {"defaults", "write", "nD1Threshold", "-float", "2.5"}, 2,
     "tavlo-cli defaults: nD1Threshold" + kRefusedSetting + "2.5'.\nTry 'tavlo-cli defaults --help'.\n", {}},
    {"StoredGroupedCopyNumber", stored<kCopies, kGrouped>, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S"}, 0,
     "The preference copyNumberOfInternalControl holds '100,000', not a whole number from 1 to 2147483647; this "
     "analysis uses 100000, its default.\n",
     {"--set", "copyNumberOfInternalControl=100000"}},
    {"StoredLettersAsThreshold", stored<kND1, kLetters>, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S"}, 0,
     "The preference nD1Threshold holds 'abc', not a whole number from 1 to 2147483647; this analysis uses 500, its "
     "default.\n",
     {"--set", "nD1Threshold=500"}},
    {"StoredThresholdZero", stored<kND1, kZero>, {kAnalyze, "--all", "<demo>", "--summary", "<out>/S"}, 0,
     "The preference nD1Threshold holds '0', not a whole number from 1 to 2147483647; this analysis uses 100, now "
     "stored in its place.\n",
     {"--set", "nD1Threshold=100"}},
};

// The search resumes behind the inserted text, so a replacement that contains the placeholder is
// not expanded again.
std::string replaced(std::string text, const std::string& placeholder, const std::string& by) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size()))
    text.replace(at, placeholder.size(), by);
  return text;
}

class CliLabMistakes : public ::testing::TestWithParam<Mistake> {
 protected:
  // Generated once because all cases read the same run; no case may change it, or later ones would
  // start from a different folder. The pointer must be set before demo() is called, as demo()
  // dereferences it.
  static void SetUpTestSuite() {
    s_run = new TempDir("tavlo-mistakes-run");
    ASSERT_EQ(runProcess({kGenerator, "--out", demo().string()}).exitCode, 0);
  }
  static void TearDownTestSuite() {
    delete s_run;
    s_run = nullptr;
  }
  static fs::path demo() { return s_run->path() / "demo"; }

  // Puts the program in front and expands both placeholders in each argument, so "<out>/S" becomes
  // the file S in this case's own output folder.
  std::vector<std::string> command(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {kCli};
    for (const std::string& arg : args)
      argv.push_back(replaced(replaced(arg, "<demo>", demo().string()), "<out>", m_out.path().string()));
    return argv;
  }

  // A pointer lets the folder be made and removed at the suite's setup and teardown, instead of at
  // program start and exit.
  static inline TempDir* s_run = nullptr;
  TempDir m_config{"tavlo-mistakes-config"};
  TempDir m_out{"tavlo-mistakes-out"};
};

TEST_P(CliLabMistakes, StopsBeforeAnyCopyOrSaysOnceWhatItUses) {
  const Mistake& mistake = GetParam();
  const std::vector<std::string> environment = mistake.prepare(m_config.path());
  // Taken before the run, so that a file added to or missing from the demo folder shows up
  // afterwards. Names are compared, not contents.
  const std::set<std::string> before = namesIn(demo());
  const ProcessResult result = runProcess(command(mistake.args), environment);

  EXPECT_EQ(result.exitCode, mistake.exitCode) << result.standardError;
  EXPECT_EQ(result.standardError, replaced(mistake.standardError, "<config>", m_config.path().string()));
  EXPECT_EQ(namesIn(demo()), before) << "no copy is left beside the inputs";
  // A refused run has no summary to compare, so the test ends once the output folder is seen to be
  // empty.
  if (mistake.exitCode != 0) {
    EXPECT_TRUE(namesIn(m_out.path()).empty()) << "a refused run writes no result file";
    return;
  }
  // A configuration folder of its own keeps the bad stored value out of the second run; the value
  // under test reaches it through --set alone.
  TempDir reference{"tavlo-mistakes-reference"};
  // The dash sends the summary to standard output, to be compared with the file S of the first
  // run. A case with exit code 0 must therefore ask for "--summary <out>/S".
  std::vector<std::string> args = {kAnalyze, "--all", "<demo>", "--summary", "-"};
  args.insert(args.end(), mistake.sameSummaryAs.begin(), mistake.sameSummaryAs.end());
  const ProcessResult expected = runProcess(command(args), fresh(reference.path()));
  ASSERT_EQ(expected.exitCode, 0) << expected.standardError;
  EXPECT_EQ(readFile(m_out.path() / "S"), expected.standardOutput) << "the run uses the value it names";
}

// The case name becomes the last part of the test name, as in
// Preferences/CliLabMistakes.StopsBeforeAnyCopyOrSaysOnceWhatItUses/SetThresholdZero. gtest
// requires such names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Preferences, CliLabMistakes, ::testing::ValuesIn(kMistakes),
                         [](const ::testing::TestParamInfo<Mistake>& info) { return info.param.name; });

}  // namespace
