/*
 * Checks how a sample sheet is found, parsed and compared with the patients of a run. Parsing
 * gives either a sheet or a problem text that names the line at fault. A sample's number is its
 * place among the distinct samples of the sheet, counted from 1, and this number is what links it
 * to a patient's files. Disagreements become notes for the user.
 */
#include "document/SampleSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace tavlo {
namespace {

// Five data rows give three samples: A-01 appears for two lanes, and the row of bare commas is
// skipped. Lines end in CR LF.
const std::string kVersion1 =
    "[Header]\r\nIEMFileVersion,4\r\nExperiment Name,Run 7\r\n\r\n[Reads]\r\n151\r\n151\r\n\r\n"
    "[Data]\r\nLane,Sample_ID,Sample_Name,Sample_Project,index\r\n"
    "1,A-01,Alpha,Onc,ACGT\r\n2,A-01,Alpha,Onc,ACGT\r\n1,\"B,02\",Bravo,Onc,TTTT\r\n1,C-03,,,GGGG\r\n,,,,\r\n";

// Starts with a UTF-8 byte order mark, which must not hide the first section. The Alpha row under
// [Cloud_Data] must not count as a sample.
const std::string kVersion2 =
    "\xEF\xBB\xBF[Header]\nFileFormatVersion,2\n[BCLConvert_Settings]\nAdapterRead1,CTGTCTCTTATACACATCT\n"
    "[BCLConvert_Data]\nSample_ID,Index\nAlpha,ACGT\nBravo,TTTT\n[Cloud_Data]\nSample_ID,ProjectName\nAlpha,x\n";

TEST(SampleSheet, NumbersTheDistinctSamplesOfEitherFormInTheirOrder) {
  const SampleSheetParse one = parseSampleSheet(kVersion1, "SampleSheet.csv");
  ASSERT_TRUE(one.sheet) << one.problem;
  // A sample on two lanes is one sample; quoted fields may hold commas.
  EXPECT_EQ(one.sheet->samples, (std::vector<SampleIdentity>{{"A-01", "Alpha", "Onc"}, {"B,02", "Bravo", "Onc"},
                                                             {"C-03", "", ""}}));
  EXPECT_EQ(one.sheet->sample(2)->id, "B,02");
  // Numbers outside 1 to 3 give null, so a caller has to check before using the result.
  EXPECT_EQ(one.sheet->sample(4), nullptr);
  EXPECT_EQ(one.sheet->sample(0), nullptr);
  EXPECT_EQ(one.sheet->sampleOfPatient("3")->id, "C-03");
  // The text must be a number as a whole; trailing letters are not cut off.
  EXPECT_EQ(one.sheet->sampleOfPatient("03x"), nullptr);

  const SampleSheetParse two = parseSampleSheet(kVersion2, "SampleSheet.csv");
  ASSERT_TRUE(two.sheet) << two.problem;
  EXPECT_EQ(two.sheet->samples, (std::vector<SampleIdentity>{{"Alpha", "", ""}, {"Bravo", "", ""}}));
}

TEST(SampleSheet, ASheetThatCannotBeUsedIsNamedWithItsLine) {
  // Lines are counted from 1 over the whole text, section heading included. The last case passes
  // its length, 7 + 10 + 3 = 20, because a plain literal would end at the NUL byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[Header]\nx,1\n", "it has no [Data] or [BCLConvert_Data] section"},
      {"[Data]\nLane,Name\n1,A\n", "line 2: the [Data] section has no Sample_ID column"},
      {"[Data]\nSample_ID,Sample_Name\nA,Alpha\n,Bravo\n", "line 4: a sample row has no Sample_ID"},
      {"[Data]\nSample_ID\n\"A\n", "line 3: a quoted field does not end on its line"},
      {std::string("[Data]\nSample_ID\nA\0B\n", 20), "line 3: it holds a NUL byte"},
  };
  for (const auto& [text, problem] : cases) {
    const SampleSheetParse parse = parseSampleSheet(text, "s.csv");
    EXPECT_FALSE(parse.sheet) << problem;
    EXPECT_EQ(parse.problem, problem);
  }
  test::TempDir dir;
  // In UTF-8 the byte 0xE9 has to be followed by continuation bytes, but a line end follows.
  test::writeFile(dir / "latin1.csv", "[Data]\nSample_ID\nJos\xe9\n");
  EXPECT_EQ(readSampleSheet((dir / "latin1.csv").string()).problem, "line 3: it is not UTF-8 text");
  EXPECT_EQ(readSampleSheet((dir / "missing.csv").string()).problem, "No such file or directory");
  EXPECT_EQ(unusableSampleSheetNote("s.csv", "line 2: x"),
            "The sample sheet s.csv cannot be used (line 2: x); the patients are named by their files only.");
}

TEST(SampleSheet, IsFoundInTheRunFolderOrUpToThreeFoldersAbove) {
  test::TempDir dir;
  const std::filesystem::path deep = dir / "run" / "Data" / "Intensities" / "BaseCalls" / "Project";
  std::filesystem::create_directories(deep);
  // Three folders up from Project is Data, still inside the temporary folder, so no sheet
  // elsewhere on the machine can affect this.
  EXPECT_FALSE(findSampleSheet(deep.string()));
  test::writeFile(dir / "SampleSheet.csv", "[Data]\nSample_ID\n");  // four above: too far
  EXPECT_FALSE(findSampleSheet(deep.string()));
  test::writeFile(dir / "run" / "SampleSheet.csv", "[Data]\nSample_ID\n");
  // The run folder is four levels above Project, one too many.
  EXPECT_FALSE(findSampleSheet(deep.string()));
  // From BaseCalls it is three levels: Intensities, Data, run. The trailing slash must not count
  // as a level.
  EXPECT_EQ(findSampleSheet((deep.parent_path()).string() + "/"), (dir / "run" / "SampleSheet.csv").string());
  test::writeFile(deep / "SampleSheet.csv", "[Data]\nSample_ID\n");  // the nearest wins
  EXPECT_EQ(findSampleSheet(deep.string()), (deep / "SampleSheet.csv").string());
}

TEST(SampleSheet, NotesPairsWithoutRowsRowsWithoutPairsAndNamesThatDisagree) {
  // B-02 has no name, so its files can match by ID only.
  const SampleSheet sheet{"SampleSheet.csv", {{"A-01", "Alpha", ""}, {"B-02", "", ""}, {"C-03", "Charlie", ""}}};
  const std::vector<SheetPatient> patients = {
      {"1", "Alpha_S1_L001_R1_001.fastq.gz"},   // by its name
      {"2", "B-02_S2_L001_R1_001.fastq.gz"},    // by its ID
      {"3", "Charly_S3_L001_R1_001.fastq.gz"},  // neither
      {"5", "Echo_S5_L001_R1_001.fastq.gz"},    // no row
  };
  const std::vector<std::string> expected = {
      "Patient 3's files are named Charly, but the sample sheet SampleSheet.csv has Charlie, ID C-03 for sample 3.",
      "The sample sheet SampleSheet.csv has no row for patient 5 (Echo_S5_L001_R1_001.fastq.gz).",
  };
  EXPECT_EQ(sampleSheetNotes(sheet, patients, false), expected);
  const std::vector<SheetPatient> some = {patients[0], patients[1]};
  // Row 3 has no patient in this list, which is what the note reports.
  EXPECT_EQ(sampleSheetNotes(sheet, some, true),
            std::vector<std::string>{"The sample sheet SampleSheet.csv names sample 3 (ID C-03), but no pair of files "
                                     "in the run folder has its number."});
}

}  // namespace
}  // namespace tavlo
