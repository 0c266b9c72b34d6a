/*
 * Checks how a catalogue text becomes domains with entries, and which texts are refused. Most
 * tests write a text to a temporary file, read it through readCatalogue or readCatalogueText, and
 * compare the result in the compact form that describe gives it. A line starting with * opens a
 * domain, one starting with > opens an entry whose sequence is the next line, and the core is cut
 * from that sequence between the two contexts. A refused catalogue leaves the domain list empty
 * and a message with the reason. The last tests cover where the bundled catalogue is looked for
 * and whether it can be read.
 */
#include "catalogue/CatalogueReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/NumberFormat.h"
#include "platform/Sha256.h"
#include "support/TempDir.h"

namespace tavlo {
namespace {

struct ReadResult {
  bool ok = false;
  MutDomainList domains;
  std::string message;
};

// Has the same name as the reader's own function with a message parameter and hides it inside this
// unnamed namespace.
ReadResult readCatalogue(const std::filesystem::path& path) {
  ReadResult result;
  result.ok = setUpMutDomainsMutAr(path, result.domains, result.message);
  return result;
}

// The path is not handed back, so tests that compare a message naming the file write it themselves
// and call readCatalogue.
ReadResult readCatalogueText(std::string_view text) {
  test::TempDir dir;
  test::writeFile(dir / "catalogue.txt", text);
  return readCatalogue(dir / "catalogue.txt");
}

// The catalogue as one text, every field of every domain and entry, for comparisons.
std::string describe(const MutDomainList& domains) {
  std::string out;
  for (const MutDomainPtr& d : domains) {
    out += "*" + d->name + "|" + d->type + "|" + (d->canStopSearchIfMatched ? "stop" : "go") + "\n";
    for (const MutationPtr& e : d->mutationMutAr) {
      // Rates are shown with six decimals, so 0.001 reads 0.001000 and two rates that differ by
      // less than that look the same. The two marks at the end stand for wildcards in the sequence
      // and in the core, w for yes and - for no.
      out += ">" + e->name + "|" + e->before10bp + "|" + e->after10bp + "|" + e->strandRequiredToRead + "|" +
             formatFixed(e->referenceFrequencyOfTheMutantReads, 6) + "|" + formatFixed(e->allowableFalsePositiveRate, 6) +
             "|" + formatFixed(e->allowableFalseNegativeRate, 6) + "|" +
             formatLong(e->minimumRequiredNumberOfInformativeReads) + "|" + e->seq + "|" + e->coreSeq + "|" +
             (e->seqContainsWildCard ? "w" : "-") + (e->coreSeqContainsWildCard ? "w" : "-") + "\n";
    }
  }
  return out;
}

// In both entries the core is 22 letters long: the left context, two letters that differ between
// the entries (GG and GA), and the right context. Cutting it drops AAG in front and AAGA behind.
constexpr std::string_view kFragment =
    "// panel version 3\n"
    "*DomainA SomaticDNA StopSearchIfMatched\n"
    ">DomainA_normal CCTTGGAGCA TGGCGTAGGC R1R2 0.001 0.01 0.05 500\n"
    "AAGCCTTGGAGCAGGTGGCGTAGGCAAGA\n"
    ">DomainA_mutant1 CCTTGGAGCA TGGCGTAGGC R1R2 0.001 0.01 0.05 500\n"
    "AAGCCTTGGAGCAGATGGCGTAGGCAAGA\n"
    "//EntryEnds\n";

TEST(CatalogueReader, ReadsDomainsEntriesAndTheirCores) {
  const ReadResult result = readCatalogueText(kFragment);
  ASSERT_TRUE(result.ok) << result.message;
  ASSERT_EQ(result.domains.size(), 1u);
  const MutDomain& domain = *result.domains[0];
  EXPECT_EQ(domain.name, "DomainA");
  EXPECT_EQ(domain.type, "SomaticDNA");
  EXPECT_TRUE(domain.canStopSearchIfMatched);
  ASSERT_EQ(domain.mutationMutAr.size(), 2u);
  const Mutation& mutant = *domain.mutationMutAr[1];
  EXPECT_EQ(mutant.name, "DomainA_mutant1");
  EXPECT_EQ(mutant.before10bp, "CCTTGGAGCA");
  EXPECT_EQ(mutant.after10bp, "TGGCGTAGGC");
  EXPECT_EQ(mutant.strandRequiredToRead, "R1R2");
  // Compared exactly: the text 0.001 must give the same double as the literal, not one close to
  // it.
  EXPECT_EQ(mutant.referenceFrequencyOfTheMutantReads, 0.001);
  EXPECT_EQ(mutant.allowableFalsePositiveRate, 0.01);
  EXPECT_EQ(mutant.allowableFalseNegativeRate, 0.05);
  EXPECT_EQ(mutant.minimumRequiredNumberOfInformativeReads, 500);
  EXPECT_EQ(mutant.seq, "AAGCCTTGGAGCAGATGGCGTAGGCAAGA");
  EXPECT_STREQ(mutant.seqC(), "AAGCCTTGGAGCAGATGGCGTAGGCAAGA");
  EXPECT_EQ(mutant.coreSeq, "CCTTGGAGCAGATGGCGTAGGC");
  EXPECT_STREQ(mutant.coreSeqC(), "CCTTGGAGCAGATGGCGTAGGC");
  EXPECT_FALSE(mutant.seqContainsWildCard);
  EXPECT_FALSE(mutant.coreSeqContainsWildCard);
  // Count and call belong to the later analysis, so a freshly read entry has neither.
  EXPECT_EQ(mutant.match, 0);
  EXPECT_EQ(mutant.posNegDetectedOrAlleleType, "");
  EXPECT_EQ(domain.mutationMutAr[0]->coreSeq, "CCTTGGAGCAGGTGGCGTAGGC");
}

// A domain with one entry, so that a catalogue of it is accepted, and how describe() shows it.
constexpr std::string_view kOneEntry = ">F AC GT R1R2\nACGT\n";
// The entry line stops after the strands, so the three rates and the minimum number of reads are
// zero. The contexts AC and GT touch, which makes the core the whole sequence.
constexpr std::string_view kOneEntryDescribed = ">F|AC|GT|R1R2|0.000000|0.000000|0.000000|0|ACGT|ACGT|--\n";

// The digest is taken over the raw bytes, while the first line is given without its byte order
// mark and line end. The second case cuts off 19 characters, the 18 of the first line and its line
// feed, and puts the same line back with a mark in front and a CRLF behind.
TEST(CatalogueReader, IdentifiesTheBytesItParsedByTheirDigestAndFirstLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string(kFragment) + "notes after the end mark\n", "// panel version 3"},
      {"\xef\xbb\xbf// panel version 3\r\n" + std::string(kFragment).substr(19), "// panel version 3"},
  };
  for (const auto& [text, firstLine] : cases) {
    test::TempDir dir;
    test::writeFile(dir / "catalogue.txt", text);
    std::string message;
    // The qualification is needed: plain readCatalogue would find the helper above, which takes no
    // message.
    const std::shared_ptr<const Catalogue> catalogue = tavlo::readCatalogue(dir / "catalogue.txt", message);
    ASSERT_NE(catalogue, nullptr) << message;
    EXPECT_EQ(catalogue->sha256, platform::sha256Hex(text)) << "every byte of the file, the end mark's rest too";
    EXPECT_EQ(catalogue->thresholdLine, firstLine);
    EXPECT_EQ(catalogue->mutDomains.size(), 1u);
  }
}

// The mark has to be the whole line, letter for letter. With a blank before or after it, or in
// small letters, the line is passed over like other text and the domain behind it is still read. A
// mark on the first line leaves no domain, so that catalogue is refused.
TEST(CatalogueReader, StopsAtTheExactEndMarkOnly) {
  const ReadResult nothingRead = readCatalogueText("//EntryEnds\n*D SomaticDNA\n>F AC GT\nACGT\n");
  EXPECT_FALSE(nothingRead.ok);
  EXPECT_TRUE(nothingRead.domains.empty());
  // Nothing after the end mark is read, not even an entry that could not be given a core.
  const ReadResult ended = readCatalogueText("*D T\n" + std::string(kOneEntry) + "//EntryEnds\n>E AC GT R1R2\nTTTT\n");
  EXPECT_TRUE(ended.ok) << ended.message;
  EXPECT_EQ(describe(ended.domains), "*D|T|go\n" + std::string(kOneEntryDescribed));
  for (const char* variant : {"//EntryEnds \n", " //EntryEnds\n", "//EntryEnds\t\n", "//entryends\n"})
    EXPECT_EQ(describe(readCatalogueText(std::string(variant) + "*D T\n" + std::string(kOneEntry)).domains),
              "*D|T|go\n" + std::string(kOneEntryDescribed))
        << variant;
}

// Words are split at runs of blanks and tabs. The third word must be the whole stop word, in
// capitals or not; a shorter or longer word leaves the flag off without an error, and further
// words are ignored. Missing words leave the type, or even the name, empty.
TEST(CatalogueReader, ReadsHeaderVariants) {
  struct Case {
    std::string header;
    std::string expected;
  };
  const Case cases[] = {
      {"*D T StopSearchIfMatched", "*D|T|stop\n"},
      {"*D T stopsearchifmatched", "*D|T|stop\n"},
      {"*D T STOPSEARCHIFMATCHED more words", "*D|T|stop\n"},
      {"*  D\tT   StopSearchIfMatched", "*D|T|stop\n"},
      {"*D T Stop", "*D|T|go\n"},
      {"*D T StopSearchIfMatchedX", "*D|T|go\n"},
      {"*D T", "*D|T|go\n"},
      {"*D", "*D||go\n"},
      {"*", "*||go\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(readCatalogueText(c.header + "\n" + std::string(kOneEntry)).domains),
              c.expected + std::string(kOneEntryDescribed))
        << c.header;
}

// The numbers are read from left to right up to the first one that fails, and the rest stay zero.
// In "stops" the x ends the reading, so 0.05 and 500 are lost although they are well formed. In
// "prefix" 0.01 is taken from 0.01abc and the abc left over ends it. A negative minimum is kept as
// it is.
TEST(CatalogueReader, LeavesMissingAndUnreadableFieldsEmptyOrZero) {
  const ReadResult result = readCatalogueText(
      "*D T\n"
      ">four CC GG R1R2\nCCAGG\n"
      ">stops AC GT R1R2 0.001 x 0.05 500\nACGT\n"
      ">prefix AC GT R1 0.01abc 0.01 0.05 500\nACGT\n"
      ">full AC GT R2 1e-3 2.5E-2 +.5 -12 ignored\nACGT\n");
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(describe(result.domains),
            "*D|T|go\n"
            ">four|CC|GG|R1R2|0.000000|0.000000|0.000000|0|CCAGG|CCAGG|--\n"
            ">stops|AC|GT|R1R2|0.001000|0.000000|0.000000|0|ACGT|ACGT|--\n"
            ">prefix|AC|GT|R1|0.010000|0.000000|0.000000|0|ACGT|ACGT|--\n"
            ">full|AC|GT|R2|0.001000|0.025000|0.500000|-12|ACGT|ACGT|--\n");
}

// The line after an entry line is not examined for what it starts with, so a *, a > or even the
// end mark is taken as sequence, up to the first blank. Characters other than the four bases count
// as wildcards. In *ACGT the contexts *A and AC share their A, which gives the core *AC.
TEST(CatalogueReader, TakesTheLineAfterAnEntryLineAsItsSequence) {
  const ReadResult result = readCatalogueText(
      "*D T\n"
      ">star *A AC R1R2\n*ACGT more\n"
      ">arrow >A AC R1R2\n>ACGT\n"
      ">slash // En R1R2\n//EntryEnds\n");
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(describe(result.domains),
            "*D|T|go\n"
            ">star|*A|AC|R1R2|0.000000|0.000000|0.000000|0|*ACGT|*AC|ww\n"
            ">arrow|>A|AC|R1R2|0.000000|0.000000|0.000000|0|>ACGT|>AC|ww\n"
            ">slash|//|En|R1R2|0.000000|0.000000|0.000000|0|//EntryEnds|//En|ww\n");
}

// A * or > counts only in the first column: the indented header and entry lines are ignored like
// plain text.
TEST(CatalogueReader, IgnoresBlankCommentAndOtherLines) {
  const ReadResult result = readCatalogueText(
      "# a comment\n"
      "\n"
      " *NotADomain T\n"
      "*D T\n"
      "/ a comment\n"
      "\t>NotAnEntry AC GT R1R2\n"
      "#\n"
      ">E AC GT R1R2\n"
      "ACGT\n"
      "\n"
      "plain text\n");
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(describe(result.domains), "*D|T|go\n>E|AC|GT|R1R2|0.000000|0.000000|0.000000|0|ACGT|ACGT|--\n");
}

// The dropped entry still uses up the next line, so *NotADomain opens no domain although it looks
// like a header.
TEST(CatalogueReader, DropsAnEntryBeforeTheFirstDomainWithItsSequenceLine) {
  const ReadResult result = readCatalogueText(">orphan AC GT R1R2\n*NotADomain\n*D T\n>E AC GT R1R2\nACGT\n");
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(describe(result.domains), "*D|T|go\n>E|AC|GT|R1R2|0.000000|0.000000|0.000000|0|ACGT|ACGT|--\n");
}

TEST(CatalogueReader, GivesTheSameCatalogueForEveryKindOfLineEnd) {
  std::string crOnly(kFragment);
  std::string crlf;
  for (char& c : crOnly)
    if (c == '\n') c = '\r';
  for (const char c : kFragment) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string noFinalEnd(kFragment);
  noFinalEnd.pop_back();
  const std::string expected = describe(readCatalogueText(kFragment).domains);
  // If every reading failed, the texts would all be described as empty and the comparisons below
  // would hold without proving anything.
  ASSERT_NE(expected, "");
  EXPECT_EQ(describe(readCatalogueText(crOnly).domains), expected);
  EXPECT_EQ(describe(readCatalogueText(crlf).domains), expected);
  EXPECT_EQ(describe(readCatalogueText(noFinalEnd).domains), expected);
}

// The core runs from the start of the left context to the end of the right one, each searched from
// the beginning of the sequence. In AARTT the left context GT fits at RT and TT ends the sequence,
// so the core is RTT. If the right context ends before the left begins, the core is the rest of
// the sequence from the left context; if it ends exactly there, the core is empty, and the entry
// is still accepted.
TEST(CatalogueReader, CutsTheCoreBetweenTheFirstOccurrencesOfTheContexts) {
  struct Case {
    std::string entryLine;
    std::string seq;
    std::string core;
  };
  const Case cases[] = {
      {">E CCTTGGAGCA TGGCGTAGGC", "AACCTTGGAGCAGGTGGCGTAGGCAA", "CCTTGGAGCAGGTGGCGTAGGC"},
      {">E GT TT", "AARTT", "RTT"},        // R in the sequence stands for G
      {">E RT GG", "AAGTTGG", "GTTGG"},    // and an ambiguity code in a context
      {">E AC AC", "GACGAC", "AC"},        // both contexts at their first occurrence
      {">E TT GG", "GGAATTCC", "TTCC"},    // right context ends before the left begins
      {">E AA GG", "GGAATT", ""},          // right context ends where the left begins
  };
  for (const Case& c : cases) {
    const ReadResult result = readCatalogueText("*D T\n" + c.entryLine + " R1R2\n" + c.seq + "\n");
    ASSERT_TRUE(result.ok) << c.entryLine << ": " << result.message;
    EXPECT_EQ(result.domains[0]->mutationMutAr[0]->coreSeq, c.core) << c.entryLine << " in " << c.seq;
  }
}

// Small letters a, c, g and t are no wildcards, whereas N and R are. The two flags are separate:
// in NACGTN the Ns lie outside the core ACGT, so only the flag of the sequence is set.
TEST(CatalogueReader, FlagsWildcardsInTheSequenceAndInTheCore) {
  struct Case {
    std::string entry;
    bool seqFlag;
    bool coreFlag;
  };
  const Case cases[] = {
      {">E AC GN R1R2\nACGN", true, true},
      {">E ac gt R1R2\nacgt", false, false},
      {">E AC GR R1R2\nACGR", true, true},
      {">E AC GT R1R2\nNACGTN", true, false},
  };
  for (const Case& c : cases) {
    const ReadResult result = readCatalogueText("*D T\n" + c.entry + "\n");
    ASSERT_TRUE(result.ok) << result.message;
    const Mutation& entry = *result.domains[0]->mutationMutAr[0];
    EXPECT_EQ(entry.seqContainsWildCard, c.seqFlag) << c.entry;
    EXPECT_EQ(entry.coreSeqContainsWildCard, c.coreFlag) << c.entry;
  }
}

// In the first text the right context fails on its last letter alone, since the sequence ends in
// GGA instead of GGC. The second shows that a domain read without trouble is given up too when a
// later one fails. A blank line after the entry and a file that ends there both count as an empty
// sequence.
TEST(CatalogueReader, RefusesEntryWhoseContextIsMissing) {
  test::TempDir dir;
  const std::filesystem::path path = dir / "catalogue.txt";
  const auto refusal = [&](std::string_view text) {
    test::writeFile(path, text);
    MutDomainList domains;
    std::string message;
    EXPECT_FALSE(setUpMutDomainsMutAr(path, domains, message)) << text;
    EXPECT_TRUE(domains.empty());
    return message;
  };
  const std::string in = " in " + path.string() + " has no core: ";
  EXPECT_EQ(refusal("*DomainA T\n>DomainA_mutant1 CCTTGGAGCA TGGCGTAGGC R1R2\nCCTTGGAGCAGATGGCGTAGGA\n"),
            "The catalogue entry DomainA_mutant1 of domain DomainA" + in +
                "its right context TGGCGTAGGC does not occur in its sequence.");
  EXPECT_EQ(refusal("*D T\n>ok AC GT R1R2\nACGT\n*F T\n>E CCA GT R1R2\nACGT\n"),
            "The catalogue entry E of domain F" + in + "its left context CCA does not occur in its sequence.");
  EXPECT_EQ(refusal("*D T\n>E AC GT R1R2\n\n"),
            "The catalogue entry E of domain D" + in + "its sequence is empty.");
  EXPECT_EQ(refusal("*D T\n>E AC GT R1R2"), "The catalogue entry E of domain D" + in + "its sequence is empty.");
}

TEST(CatalogueReader, RefusesALineLongerThan998Characters) {
  const std::string longest(998, '#');
  const ReadResult fits = readCatalogueText("*D T\n" + longest + "\n*F T\n" + std::string(kOneEntry));
  EXPECT_TRUE(fits.ok) << fits.message;
  EXPECT_EQ(describe(fits.domains), "*D|T|go\n*F|T|go\n" + std::string(kOneEntryDescribed));

  test::TempDir dir;
  const std::filesystem::path path = dir / "catalogue.txt";
  const std::string tooLong(999, 'A');
  // Both texts have their overlong line in third place, once a comment of 1 + 998 characters and
  // once a sequence of 999. The limit therefore holds for ignored lines as well, and lines are
  // counted from 1.
  for (const std::string& text : {"*D T\n" + longest + "\n#" + longest + "\n*F T\n",
                                  "*D T\n>E AC GT R1R2\n" + tooLong + "\n" + "*F T\n"}) {
    test::writeFile(path, text);
    const ReadResult result = readCatalogue(path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message,
              "The catalogue " + path.string() + " cannot be read: line 3 is longer than 998 characters.");
  }
}

TEST(CatalogueReader, ReportsAFileThatCannotBeRead) {
  test::TempDir dir;
  const ReadResult missing = readCatalogue(dir / "missing.txt");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message,
            "The catalogue " + (dir / "missing.txt").string() + " cannot be read: No such file or directory.");
  // A folder, a device or a FIFO is refused before it is opened: none is taken for an empty
  // file, and a FIFO without a writer does not block.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::filesystem::path& special : {dir.path(), std::filesystem::path("/dev/null"), dir / "fifo"}) {
    const ReadResult refused = readCatalogue(special);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "The catalogue " + special.string() + " cannot be read: not a regular file.");
  }
}

// Being readable is not enough, since without an entry there is nothing to search for. One entry
// anywhere suffices, and a domain without entries next to it stays in the list, which is why the
// last catalogue has two domains.
TEST(CatalogueReader, RefusesACatalogueWithoutADomainHoldingAnEntry) {
  test::TempDir dir;
  const std::filesystem::path path = dir / "catalogue.txt";
  const std::vector<std::string> texts = {
      "", "\n\n", "// nothing yet\n",
      "*D SomaticDNA\n*F fusion_RNA\n//EntryEnds\n",       // domains, none with an entry
      ">seq1 panel\nACGTACGT\n>seq2\nTTGGCCAA\n",           // a FASTA panel: entries of no domain
      "# Panel\n\nRead the manual first.\n",                // a README
      "*D T\n//EntryEnds\n>E AC GT R1R2\nACGT\n",          // the entry after the end mark
  };
  for (const std::string& text : texts) {
    test::writeFile(path, text);
    const ReadResult result = readCatalogue(path);
    EXPECT_FALSE(result.ok) << text;
    EXPECT_TRUE(result.domains.empty()) << text;
    EXPECT_EQ(result.message, "The catalogue " + path.string() + " holds no domain with entries.") << text;
  }
  const ReadResult oneEntry = readCatalogueText("*D T\n*F T\n>E AC GT R1R2\nACGT\n");
  EXPECT_TRUE(oneEntry.ok) << oneEntry.message;
  EXPECT_EQ(oneEntry.domains.size(), 2u);
}

// Mistakes a panel's author makes that the reader used to take without a word: each is
// either read as the author meant it (the same catalogue as `readsAs`) or refused with a
// message naming the file (PATH) and the line.
TEST(CatalogueReader, RefusesOrReadsAsMeantTheMistakesOfAPanel) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string entry = ">E AC GT R1R2\nACGT\n";
  struct Case {
    std::string text;
    bool refused;
    std::string messageOrReadsAs;  // the refusal, or the text giving the same catalogue (none: read as it is)
  };
  const Case cases[] = {
      // A byte order mark before the first line is no character of it.
      {bom + "*D T\n" + entry + "*F T\n" + entry, false, "*D T\n" + entry + "*F T\n" + entry},
      {bom + "// panel\r\n*D T\r\n" + entry, false, "*D T\n" + entry},
      {bom + "#" + std::string(997, '#') + "\n*D T\n" + entry, false, "*D T\n" + entry},
      {bom + "*D T\n" + entry + "*F T\n" + bom + entry, false, "*D T\n" + entry + "*F T\n"},  // later on, it hides its line
      // A NUL would cut the header short: "*Gene" instead of "*Gene\0B".
      {"*D T\n" + entry + std::string("*Gene\0B T\n", 10) + entry, true,
       "The catalogue PATH cannot be read: the domain header on line 4 holds a NUL byte."},
      {std::string("*D T StopSearchIfMatched \0 remark\n", 34) + entry, true,
       "The catalogue PATH cannot be read: the domain header on line 1 holds a NUL byte."},
      // Strands other than the three never count a read.
      {"*D T\n>E AC GT r1r2\nACGT\n", true,
       "The catalogue entry E of domain D on line 2 of PATH has the strands field r1r2: it must be R1R2, R1 or R2."},
      {"*D T\n" + entry + ">M AC GT R1+R2 0.001 0.01 0.01 500\nACGT\n", true,
       "The catalogue entry M of domain D on line 4 of PATH has the strands field R1+R2: it must be R1R2, R1 or R2."},
      {"*D T\n>E AC GT\nACGT\n", true,
       "The catalogue entry E of domain D on line 2 of PATH has no strands field: it must be R1R2, R1 or R2."},
      {"*D T\n>E CG\nAACGTT\n", true,  // an empty context leaves the strands out too
       "The catalogue entry E of domain D on line 2 of PATH has no strands field: it must be R1R2, R1 or R2."},
      {"*D T\r>E AC GT R1R2\r\rACGT\r>F AC GT R1\rACGT\r>G AC GT R\rACGT\r", true,
       "The catalogue entry G of domain D on line 7 of PATH has the strands field R: it must be R1R2, R1 or R2."},
      // An entry of no domain is still dropped unread.
      {">orphan AC GT r1\nACGT\n*D T\n" + entry, false, "*D T\n" + entry},
      // Two domains, or two entries of a domain, of one name could not be told apart.
      {"*D T\n" + entry + "*F T\n" + entry + "*D T\n" + entry, true,
       "The catalogue PATH names the domain D twice: on line 1 and on line 7."},
      {"*D T\n" + entry + ">F AC GT R1\nACGT\n" + entry, true,
       "The catalogue PATH names the entry E of domain D twice: on line 2 and on line 6."},
      {"*D T\n" + entry + "*F T\n" + entry, false, ""},  // one entry name in two domains
      {"*E T\n" + entry + "*e T\n" + entry, false, ""},  // names differing in case
      {"*E T\n" + entry, false, ""},                      // an entry named as its domain
  };
  test::TempDir dir;
  const std::filesystem::path path = dir / "catalogue.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&c - cases));  // the texts may hold a NUL
    test::writeFile(path, c.text);
    const ReadResult result = readCatalogue(path);
    if (c.refused) {
      EXPECT_FALSE(result.ok) << c.text;
      std::string expected = c.messageOrReadsAs;
      // A refusal without PATH in its text would make replace throw, as find then gives npos.
      expected.replace(expected.find("PATH"), 4, path.string());
      EXPECT_EQ(result.message, expected) << c.text;
      EXPECT_TRUE(result.domains.empty()) << c.text;
    } else {
      EXPECT_TRUE(result.ok) << c.text << ": " << result.message;
      // Rows with an empty text here are checked for acceptance alone.
      if (!c.messageOrReadsAs.empty()) {
        EXPECT_EQ(describe(result.domains), describe(readCatalogueText(c.messageOrReadsAs).domains)) << c.text;
      }
    }
  }
}

// Where programs and catalogues lie, relative to a temporary folder, and what the program finds.
struct CatalogueLayout {
  const char* name;
  const char* programFolder;
  std::vector<const char*> catalogues;
  const char* found;  // the catalogue the program finds, or nullptr
};

// The one place looked at is ../share/tavlo seen from the program's folder. From usr/bin/old that
// is usr/bin/share/tavlo, so the catalogue in usr/share/tavlo is not found. The path looked at is
// handed back even when nothing is there, and the message names it.
TEST(CatalogueReader, FindsTheBundledCatalogueOnlyWhereItsInstallationKeepsIt) {
  const std::string file = "ReferenceNucleotideSequence.txt";
  const std::vector<CatalogueLayout> layouts = {
      {"installed", "usr/bin", {"usr/share/tavlo/"}, "usr/share/tavlo/"},
      {"installed beside other installations", "opt/tavlo/bin", {"opt/tavlo/share/tavlo/", "usr/share/tavlo/"},
       "opt/tavlo/share/tavlo/"},
      {"copied without its catalogue", "copies", {}, nullptr},
      {"copied into a source checkout", "checkout/bin", {"checkout/resources/"}, nullptr},
      {"copied next to a catalogue", "copies", {"copies/"}, nullptr},
      {"copied below an installation", "usr/bin/old", {"usr/share/tavlo/"}, nullptr},
  };
  for (const CatalogueLayout& layout : layouts) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / layout.programFolder);
    for (const char* folder : layout.catalogues) {
      std::filesystem::create_directories(dir / folder);
      // An empty file will do: finding the catalogue depends on its presence, and its content is
      // judged when it is read.
      test::writeFile(dir / folder / file, "");
    }
    std::filesystem::path found;
    std::string message;
    const bool present = findDefaultCatalogue(dir / layout.programFolder, found, message);
    // The .. is resolved in the text of the path, without asking the file system, so this works
    // for folders that do not exist.
    const std::filesystem::path lookedAt = (dir / layout.programFolder / ".." / "share" / "tavlo" / file).lexically_normal();
    EXPECT_EQ(found, lookedAt) << layout.name;
    EXPECT_EQ(defaultCataloguePath(dir / layout.programFolder), lookedAt) << layout.name;
    if (layout.found != nullptr) {
      EXPECT_TRUE(present) << layout.name;
      EXPECT_EQ(found, (dir / layout.found / file).lexically_normal()) << layout.name;
    } else {
      EXPECT_FALSE(present) << layout.name;
      EXPECT_NE(message.find(lookedAt.string()), std::string::npos) << layout.name << ": " << message;
    }
  }
}

// Two contexts of ten letters side by side make 20, the least a core can have if they neither
// overlap nor come in the wrong order. A shorter core points to an entry whose contexts were found
// in an unexpected place.
TEST(CatalogueReader, ReadsTheBundledCatalogue) {
  const ReadResult result = readCatalogue(defaultCataloguePath(TAVLO_TEST_BIN_DIR));
  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_FALSE(result.domains.empty());
  for (const MutDomainPtr& domain : result.domains)
    for (const MutationPtr& entry : domain->mutationMutAr) EXPECT_GE(entry->coreSeq.size(), 20u) << entry->name;
}

}  // namespace
}  // namespace tavlo
