/*
 * Runs the built command-line program on catalogue files and compares its exit code, standard
 * output and standard error with the texts written here. The tests share a fixture that owns one
 * folder for inputs and another for preferences: a panel text is written to disk, read by a child
 * process, and comes back as a ProcessResult. Two further tests hold the documentation to the
 * program's real output and run copies of the executables from a folder without a catalogue.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestNames.h"

namespace {

// A small panel: a domain that stops the search, a wildcard core, a core on read 1 alone;
// `mutantNumbers` are the four thresholds of its one mutant entry.
std::string panel(const std::string& mutantNumbers = "0.001 0.01 0.01 500") {
  return "// panel v1\n"
         "*GeneA SomaticDNA StopSearchIfMatched\n"
         ">GeneA_normal CCGAG GCCCG R1R2 0.001 0.01 0.01 500\nTTCCGAGCTGCCCGTT\n"
         ">GeneA_mutN CCGAG GCCCG R1R2 " + mutantNumbers + "\nTTCCGAGNRGCCCGTT\n"
         "*OAZ1 germline_mRNA\n"
         ">OAZ1 GATTG TATCA R1 0 0 0 0\nAAGATTGCCTATCAAA\n";
}

// The core printed for an entry runs from its first anchor through its second, both included:
// CCGAG and GCCCG cut TTCCGAGCTGCCCGTT down to CCGAGCTGCCCG. Names are padded to the longest of
// the whole panel, GeneA_normal, not of their own domain.
constexpr std::string_view kPanelDomains =
    "GeneA (SomaticDNA, stops the search): 2 entries\n"
    "  GeneA_normal  R1R2  CCGAGCTGCCCG\n"
    "  GeneA_mutN    R1R2  CCGAGNRGCCCG  wildcards N R\n"
    "OAZ1 (germline_mRNA): 1 entry\n"
    "  OAZ1          R1    GATTGCCTATCA\n";

// gtest builds a new fixture object for each test, so no test sees another's panel or preferences.
class CliCatalogue : public ::testing::Test {
 protected:
  // Overwrites panel.txt on each call, so one test can check many texts in turn. XDG_CONFIG_HOME
  // points the child process at the test's own folder, where anything it stored can be looked for
  // afterwards.
  ProcessResult check(const std::string& text) {
    writeFile(dir / "panel.txt", text);
    return runProcess({kCli, "catalogue", "check", (dir / "panel.txt").string()},
                      {"XDG_CONFIG_HOME=" + config.path().string()});
  }
  std::string path() const { return (dir / "panel.txt").string(); }

  TempDir config{"tavlo-cli-config"};
  TempDir dir{"tavlo-cli-catalogue"};
};

TEST_F(CliCatalogue, CheckTellsWhatTheReaderMadeOfThePanelAndWhetherItIsUsable) {
  struct Case {
    std::string text;
    int exitCode;
    std::string standardOutput;  // after the first line, which names the file and the counts
    std::string standardError;
  };
  // Exit code 0 means no warnings, 1 a warning, 2 a refused text. The second case puts a UTF-8
  // byte order mark in front and must answer like the first. In the third, the 0 among
  // GeneA_mutN's numbers draws a warning, while OAZ1's four zeros draw none.
  const std::vector<Case> cases = {
      {panel(), 0, std::string(kPanelDomains) + "\nNo warnings: the catalogue is usable.\n", ""},
      {"\xEF\xBB\xBF" + panel(), 0, std::string(kPanelDomains) + "\nNo warnings: the catalogue is usable.\n",
       ""},
      {panel("0.001 0 0.01 500"), 1,
       std::string(kPanelDomains) +
           "\n1 warning:\nThe catalogue entry GeneA_mutN of domain GeneA has the false-positive rate 0; the "
           "statistics need a value above 0 and below 1.\n",
       ""},
      {panel() + "*GeneA SomaticDNA\n", 2, "",
       "The catalogue " + path() + " names the domain GeneA twice: on line 2 and on line 10.\n"},
      {"*GeneA SomaticDNA\n>GeneA_normal CCGAG GCCCG r1r2\nTTCCGAGCTGCCCGTT\n", 2, "",
       "The catalogue entry GeneA_normal of domain GeneA on line 2 of " + path() +
           " has the strands field r1r2: it must be R1R2, R1 or R2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ProcessResult result = check(c.text);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardError, c.standardError);
    // A refused text must print nothing at all, not even the line with the file and the counts.
    if (c.standardOutput.empty()) {
      EXPECT_EQ(result.standardOutput, "");
      continue;
    }
    // The counts can be fixed because each case that gets here is panel() with its domains and
    // entries unchanged.
    EXPECT_EQ(result.standardOutput, "Catalogue " + path() + ": 2 domains, 3 entries.\n\n" + c.standardOutput);
  }
  // A check reads the file and nothing else: no preference is stored.
  EXPECT_TRUE(fs::is_empty(config.path()));
}

// docs/catalogue-format.md shows the check of the bundled catalogue; it must stay what the
// command prints.
TEST_F(CliCatalogue, CheckOfTheBundledCatalogueIsTheDocumentedOne) {
  const std::string resources = TAVLO_SOURCE_RESOURCE_DIR;
  const std::string docs = readFile(fs::path(resources) / ".." / "docs" / "catalogue-format.md");
  // The opening of the code block locates the example; the rest of that line is the documented
  // path, and the text up to the closing fence, final newline included, is the documented output.
  const std::string command = "```\n$ tavlo-cli catalogue check ";
  const std::size_t start = docs.find(command);
  ASSERT_NE(start, std::string::npos);
  const std::size_t pathStart = start + command.size();
  const std::size_t outputStart = docs.find('\n', pathStart) + 1;
  const std::string documentedPath = docs.substr(pathStart, outputStart - 1 - pathStart);
  const std::string documented = docs.substr(outputStart, docs.find("```", outputStart) - outputStart);

  const std::string bundled = resources + "/ReferenceNucleotideSequence.txt";
  ProcessResult result = runProcess({kCli, "catalogue", "check", bundled}, {"XDG_CONFIG_HOME=" + config.path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  // The replacement below needs this prefix: "Catalogue " takes 10 characters, so the path starts
  // at index 10. Swapping the path of this checkout for the documented one leaves the rest
  // comparable as a whole.
  ASSERT_EQ(result.standardOutput.rfind("Catalogue " + bundled + ":", 0), 0u) << result.standardOutput;
  result.standardOutput.replace(10, bundled.size(), documentedPath);
  EXPECT_EQ(result.standardOutput, documented);
}

}  // namespace

// A program copied out of its installation reads no other catalogue (a source checkout's least of
// all): it stops, naming where it looked, until one is given.
TEST_F(CliCatalogue, AProgramCopiedWithoutItsCatalogueNamesWhereItLooked) {
  // Both reads exist, so the analysis cannot stop for a missing input instead of the missing
  // catalogue.
  writeFile(dir / "P1_S1_L001_R1_001.fastq", "");
  writeFile(dir / "P1_S1_L001_R2_001.fastq", "");
  // The expected place is relative to the copy: a program in bin looks in share/tavlo next to bin.
  const std::string lookedAt = (dir.path() / "share" / "tavlo" / "ReferenceNucleotideSequence.txt").string();
  struct Copy {
    std::string program;
    std::vector<std::string> args;
  };
  for (const Copy& copy : {Copy{kCli, {"analyze", (dir / "P1_S1_L001_R1_001.fastq").string()}},
                           Copy{kGenerator, {"--out", (dir / "run").string()}}}) {
    const std::filesystem::path copied = dir / "bin" / std::filesystem::path(copy.program).filename();
    std::filesystem::create_directories(copied.parent_path());
    // copy_file throws when the target exists, so the two programs need different file names to
    // share this bin folder.
    std::filesystem::copy_file(copy.program, copied);
    std::vector<std::string> command = copy.args;
    command.insert(command.begin(), copied.string());
    const ProcessResult result = runProcess(command, {"XDG_CONFIG_HOME=" + config.path().string()});
    EXPECT_NE(result.exitCode, 0) << copied;
    EXPECT_NE(result.standardError.find(lookedAt), std::string::npos) << copied << ": " << result.standardError;
    EXPECT_NE(result.standardError.find("--catalogue"), std::string::npos) << result.standardError;
  }
}
