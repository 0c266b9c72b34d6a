/*
 * Runs tavlo-cli on saved result documents, once as built and once as a copy whose own catalogue
 * is unusable, and compares exit codes, output and stored preferences. Before each test the
 * fixture makes the documents with the built program: one by a real analysis, one from prepared
 * bytes, and a twin of each so that a merge has two inputs. The tests then go through cli(), which
 * starts a process with a named preference store under the work folder. preferencesOf() reads that
 * same store back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "cli/CliTestNames.h"
#include "support/DamagedResultDocuments.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

// A merge's JSON with the time of the merge left out, which two merges need not share.
std::string withoutMergeTime(const std::string& json) {
  // The value pattern stops at the next quote, so "time": "10:15" becomes "time": "" and the text
  // after it is kept. The key itself stays, so an output that lacks the field still compares as
  // different.
  static const std::regex time("\"time\": \"[^\"]*\"");
  return std::regex_replace(json, time, "\"time\": \"\"");
}

// Saved result documents, and a copy of tavlo-cli installed beside an unusable bundled
// catalogue: an empty file where the program looks for its catalogue.
class SavedDocumentWithoutCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(install / "bin");
    fs::create_directories(install / "share" / "tavlo");
    // copy_file makes no folders, so bin must exist by now. It carries the permission bits over,
    // which keeps the copy executable.
    fs::copy_file(kCli, withoutCatalogue);
    writeFile(install / "share" / "tavlo" / "ReferenceNucleotideSequence.txt", "");

    writeFile(work / "P1_S1_L001_R1_001.fastq", fastqRecords(4, 1));
    writeFile(work / "P1_S1_L001_R2_001.fastq", fastqRecords(4, 2));
    // Naming read 1 is enough, as the program finds the read-2 file beside it. A failed ASSERT in
    // SetUp keeps the test body from running without its documents.
    const auto analysed = cli(kCli, {"analyze", "--save", path("analysed.tavlo"), path("P1_S1_L001_R1_001.fastq")});
    ASSERT_EQ(analysed.exitCode, 0) << analysed.standardError;
    fs::copy_file(work / "analysed.tavlo", work / "analysed-copy.tavlo");
    writeFile(work / "older.tavlo", tavlo::test::soundResultDocument());  // saved without provenance
    writeFile(work / "older-copy.tavlo", tavlo::test::soundResultDocument());
  }

  // `program` run with a preference store of its own, named by `store`.
  ProcessResult cli(const std::string& program, std::vector<std::string> args, const std::string& store = "config") {
    args.insert(args.begin(), program);
    // The store "shown" gives the file work/shown/tavlo/preferences.plist, the path that
    // preferencesOf() builds.
    return runProcess(args, {"XDG_CONFIG_HOME=" + (work / store).string()});
  }
  std::string path(const std::string& name) const { return (work / name).string(); }
  std::string preferencesOf(const std::string& store) const {
    return readFile(work / store / "tavlo" / "preferences.plist");
  }

  TempDir install{"tavlo-cli-install"};
  TempDir work{"tavlo-saved-document"};
  // Initialised from install, so it must stay declared after it: members are constructed in the
  // order of their declaration.
  const std::string withoutCatalogue = (install / "bin" / "tavlo-cli").string();
};

}  // namespace

TEST_F(SavedDocumentWithoutCatalogue, ShowAndMergeGiveWhatTheyGiveWithTheCatalogue) {
  const auto analysis = cli(withoutCatalogue, {"analyze", path("P1_S1_L001_R1_001.fastq")});
  EXPECT_EQ(analysis.exitCode, 2) << "the copy's catalogue must be unusable for this test to mean anything";
  EXPECT_EQ(analysis.standardError.rfind("The catalogue " + (install / "share" / "tavlo").string(), 0), 0u)
      << analysis.standardError;

  const std::vector<std::vector<std::string>> commands = {
      {"show", path("analysed.tavlo")},
      {"show", "--info", "--report", "-", "--summary", "-", "--json", "-", "--table", "-", "--multiqc",
       path("x_mqc.tsv"), "--html", "-", path("analysed.tavlo")},
      {"show", "--info", "--json", "-", path("older.tavlo")},
      {"merge", "--report", "-", "--json", "-", "--multiqc", path("x_mqc.json"), path("analysed.tavlo"),
       path("analysed-copy.tavlo")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front() + " " + command[1]);
    // Both programs get the very same arguments, so the --multiqc file of the first run is
    // overwritten by the second. What is compared is standard output.
    const auto bundled = cli(kCli, command);
    const auto copied = cli(withoutCatalogue, command);
    EXPECT_EQ(copied.exitCode, 0) << copied.standardError;
    EXPECT_EQ(copied.standardError, "");
    EXPECT_EQ(withoutMergeTime(copied.standardOutput), withoutMergeTime(bundled.standardOutput));
  }

  for (const auto& [program, name] : {std::pair{kCli, "bundled.tavlo"}, std::pair{withoutCatalogue, "copied.tavlo"}}) {
    const auto merged = cli(program, {"merge", "--save", path(name), path("older.tavlo"), path("older-copy.tavlo")});
    EXPECT_EQ(merged.exitCode, 0) << merged.standardError;
  }
  // The merges differ in their provenance's command line and time only.
  const auto shown = [this](const std::string& name) {
    // The built program shows both documents, so a difference can come from the documents alone
    // and not from the program that shows them.
    return cli(kCli, {"show", "--report", "-", "--summary", "-", path(name)}).standardOutput;
  };
  // Two failed shows would both print nothing and compare equal, hence this check first.
  EXPECT_FALSE(shown("copied.tavlo").empty());
  EXPECT_EQ(shown("copied.tavlo"), shown("bundled.tavlo"));
}

TEST_F(SavedDocumentWithoutCatalogue, ADamagedDocumentIsNamedWithItsReason) {
  std::vector<tavlo::test::DamagedDocument> damaged = tavlo::test::damagedResultDocuments();
  // The bytes are left empty because no file is written for this entry; the third value is the
  // text that the refusal must contain.
  damaged.push_back({"missing.tavlo", "", "it cannot be read (No such file or directory)"});
  for (const tavlo::test::DamagedDocument& document : damaged) {
    SCOPED_TRACE(document.name);
    if (document.name != "missing.tavlo") writeFile(work / document.name, document.bytes);
    const std::string reason = "The file " + path(document.name) + " is not a readable result document: ";
    // The merge names a sound document first, so the refusal has to come from the second input and
    // must name that one.
    for (const auto& command : {std::vector<std::string>{"show", path(document.name)},
                                std::vector<std::string>{"merge", "--save", path("merged.tavlo"),
                                                         path("analysed.tavlo"), path(document.name)}}) {
      SCOPED_TRACE(command.front());
      const auto refused = cli(withoutCatalogue, command);
      EXPECT_EQ(refused.exitCode, 2);
      EXPECT_EQ(refused.standardError.rfind(reason, 0), 0u) << refused.standardError;
      EXPECT_NE(refused.standardError.find(document.fragment), std::string::npos) << refused.standardError;
      // The first newline is also the last character. Empty output would pass this line too, since
      // npos equals 0 - 1, but it fails the prefix check above.
      EXPECT_EQ(refused.standardError.find('\n'), refused.standardError.size() - 1) << "one line";
      EXPECT_EQ(refused.standardOutput, "");
      EXPECT_FALSE(fs::exists(work / "merged.tavlo"));
    }
  }
}

// As the desktop application does: the start-up defaults are stored by every command that
// reads documents, and the window's defaults only once a document is shown.
TEST_F(SavedDocumentWithoutCatalogue, TheWindowDefaultsAreStoredOnlyWhenADocumentIsShown) {
  const std::string windowDefault = "<key>copyNumberOfInternalControl</key>";
  writeFile(work / "notes.tavlo", "just some text\n");
  struct Case {
    const char* store;
    std::vector<std::string> command;
    bool windowDefaults;
  };
  // Each case has a store of its own; in a shared one, the defaults stored by "shown" would still
  // be there for the cases after it.
  const Case cases[] = {
      {"shown", {"show", path("analysed.tavlo")}, true},
      {"refused", {"show", path("notes.tavlo")}, false},
      {"merged", {"merge", path("analysed.tavlo")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    // The exit code is not looked at, because the "refused" case is meant to fail and must still
    // store the start-up defaults.
    cli(withoutCatalogue, c.command, c.store);
    const std::string preferences = preferencesOf(c.store);
    EXPECT_NE(preferences.find("<key>nD1Threshold</key>"), std::string::npos) << preferences;
    EXPECT_EQ(preferences.find(windowDefault) != std::string::npos, c.windowDefaults) << preferences;
  }
}
