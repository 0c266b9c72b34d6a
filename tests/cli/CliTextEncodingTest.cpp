/*
 * Runs the command-line program on small generated runs whose names or catalogue text carry chosen
 * bytes, and checks that malformed UTF-8 is refused while well-formed text reaches the JSON
 * results unchanged. A table of cases drives one test: each layout becomes a run folder with two
 * mate files, a catalogue and an argument list. A case with a refusal function must exit with 2,
 * print exactly that text and leave no output behind. A case without one must succeed, and Python
 * then reads three texts back from the JSON for comparison with what went in.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/CliSuiteRun.h"

namespace {

// Three parents lead from this source file through its folder and the tests folder to the root
// that holds resources. If the compiler is given a relative source path, this path is relative too
// and depends on the working directory.
const fs::path kBundledCatalogue =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "resources" / "ReferenceNucleotideSequence.txt";

// The bundled catalogue with `head` in place of its first line.
std::string catalogueWithHead(const std::string& head) {
  const std::string bundled = readFile(kBundledCatalogue);
  // The kept tail starts at the newline itself, so the head must not end in one. A head of two
  // lines pushes the rest of the catalogue down by one line.
  return head + bundled.substr(bundled.find('\n'));
}

// Where a case puts its run: the names of the run folder, its patient's stem, the catalogue and
// the working folder given with --work-dir (none when empty), and the catalogue's first lines.
struct Layout {
  std::string runFolder;
  std::string stem;
  std::string catalogueName;
  std::string catalogueHead;
  std::string workFolder;
  bool all;  // --all with the folder, else the read-1 file as INPUT
};

struct EncodingCase {
  std::string label;
  // A function rather than a string, because the messages contain paths under a temporary folder
  // that exists only once the case runs.
  Layout layout;
  // The whole standard error of a refused run, given the folder the case is laid out in; empty
  // for a run that goes ahead.
  std::function<std::string(const fs::path& root)> refusal;
};

// The offset is zero-based and counts bytes of the whole printed path, not of its last name.
std::string notUtf8(const std::string& what, const std::string& path, std::size_t offset) {
  return what + " " + path + " is not valid UTF-8 at byte offset " + std::to_string(offset) +
         "; the results can only record names in UTF-8.\n";
}

const std::vector<EncodingCase>& encodingCases() {
  // In these literals a hex escape swallows all hex digits that follow it, so the character after
  // an escaped byte must not be 0-9 or a-f; otherwise split the literal.
  static const std::vector<EncodingCase> cases = {
      {"a Latin-1 byte in the catalogue's first line", {"run", "P_S1", "catalogue.txt", "// Caf\xE9 panel", "", true},
       [](const fs::path& root) {
         return "The catalogue " + (root / "catalogue.txt").string() +
                " cannot be read: line 1 is not valid UTF-8 at byte offset 6 of the line.\n";
       }},
      {"a stray continuation byte in a later line", {"run", "P_S1", "catalogue.txt", "// a panel\n// seen \x80", "", true},
       [](const fs::path& root) {
         // The offset restarts on each line: "// seen " fills bytes 0 to 7, so the stray byte is
         // at 8.
         return "The catalogue " + (root / "catalogue.txt").string() +
                " cannot be read: line 2 is not valid UTF-8 at byte offset 8 of the line.\n";
       }},
      {"an input name with a Latin-1 byte", {"run", "Caf\xE9_S1", "catalogue.txt", "// a panel", "", true},
       [](const fs::path& root) {
         const std::string run = (root / "run").string();
         // With a run path of 10 bytes, the slash is at offset 10, "Caf" at 11 to 13 and the bad
         // byte at 14, hence size plus 4.
         return notUtf8("The input", run + "/Caf\xE9_S1_L001_R1_001.fastq", run.size() + 4);
       }},
      {"the single INPUT's name with a Latin-1 byte", {"run", "Caf\xE9_S1", "catalogue.txt", "// a panel", "", false},
       [](const fs::path& root) {
         const std::string run = (root / "run").string();
         return notUtf8("The input", run + "/Caf\xE9_S1_L001_R1_001.fastq", run.size() + 4);
       }},
      {"a run folder with the byte 0xFF", {"run\xFF", "P_S1", "catalogue.txt", "// a panel", "", true},
       [](const fs::path& root) {
         return notUtf8("The run folder", (root / "run\xFF").string(), root.string().size() + 4);
       }},
      {"a catalogue path with an overlong form", {"run", "P_S1", "cat\xC0\xAE.txt", "// a panel", "", true},
       [](const fs::path& root) {
         return notUtf8("The catalogue", (root / "cat\xC0\xAE.txt").string(), root.string().size() + 4);
       }},
      {"a working folder with a surrogate", {"run", "P_S1", "catalogue.txt", "// a panel", "work\xED\xA0\x80", true},
       [](const fs::path& root) {
         // 0xED may start a valid sequence, but followed by 0xA0 it would encode a surrogate. The
         // expected offset is that of the sequence's first byte, after the slash and the four
         // letters of "work".
         return notUtf8("The working folder", (root / "work\xED\xA0\x80").string(), root.string().size() + 5);
       }},
      {"valid multi-byte UTF-8 everywhere",
       {"Lauf-\xC3\xBC", "Zo\xC3\xAB_S1", "Katalog-\xC3\x9F.txt", "// K\xC3\xA4lte \xE2\x82\xAC \xF0\x9F\xA7\xAC",
        "Arbeit-\xC3\xA9", true},
       nullptr},
  };
  return cases;
}

// Every text of the run, as the JSON module decodes it from the document's UTF-8.
const std::string kPrintTexts = R"(
import json, sys
run = json.loads(open(sys.argv[1], "rb").read())
p = run["provenance"]
sys.stdout.buffer.write("\n".join([p["catalogue"]["path"], p["catalogue"]["thresholdLine"],
    run["patients"][0]["files"][0]["path"]]).encode("utf-8"))
)";

TEST(CliTextEncoding, TextsThatAreNotUtf8AreRefusedWhereTheyEnterAndValidOnesKeptUnchanged) {
  for (const EncodingCase& c : encodingCases()) {
    SCOPED_TRACE(c.label);
    const TempDir config("tavlo-encoding-config");
    const TempDir root("tavlo-encoding");
    const Layout& layout = c.layout;
    const fs::path run = root / layout.runFolder;
    fs::create_directory(run);
    writeFile(run / (layout.stem + "_L001_R1_001.fastq"), fastqRecords(3, 1));
    writeFile(run / (layout.stem + "_L001_R2_001.fastq"), fastqRecords(3, 2));
    const fs::path catalogue = root / layout.catalogueName;
    writeFile(catalogue, catalogueWithHead(layout.catalogueHead));
    // Kept beside the run folder, not in it, so that the count of files in the run folder below
    // sees only the inputs and whatever the program adds.
    const fs::path json = root / "run.json";
    std::vector<std::string> args = {kCli, "analyze", "--catalogue", catalogue.string(), "--json", json.string()};
    // The test never creates this folder, so finding it after a refusal would mean the program had
    // made it.
    if (!layout.workFolder.empty()) args.insert(args.end(), {"--work-dir", (root / layout.workFolder).string()});
    if (layout.all) {
      args.insert(args.end(), {"--all", run.string()});
    } else {
      args.push_back((run / (layout.stem + "_L001_R1_001.fastq")).string());
    }
    const ProcessResult result = runProcess(args, {"XDG_CONFIG_HOME=" + config.path().string()});

    // An empty function, as the nullptr of the last case gives, tests false and leads to the
    // success checks.
    if (c.refusal) {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(result.standardError, c.refusal(root.path()));
      EXPECT_FALSE(fs::exists(json)) << "nothing is written for a refused run";
      std::size_t inRun = 0;
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(run)) ++inRun;
      EXPECT_EQ(inRun, 2u) << "no copy is made beside the inputs";
      if (!layout.workFolder.empty()) {
        EXPECT_FALSE(fs::exists(root / layout.workFolder)) << "nor a working folder";
      }
      continue;
    }
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const ProcessResult texts = runProcess({kPython, "-c", kPrintTexts, json.string()});
    // An assertion that ends the test, since the output of a failed script would not be worth
    // comparing.
    ASSERT_EQ(texts.exitCode, 0) << texts.standardError;
    // No final newline is expected, because the script joins its three texts with newlines and
    // writes raw bytes, untouched by the locale's encoding.
    EXPECT_EQ(texts.standardOutput, catalogue.string() + "\n" + layout.catalogueHead + "\n" +
                                        (run / (layout.stem + "_L001_R1_001.fastq")).string());
  }
}

}  // namespace
