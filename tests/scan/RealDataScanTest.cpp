// Scans of real third-party FASTQ pairs (see realdata/README.md), decompressed into
// temporary copies as the input preparation would.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RealData.h"
#include "ScanFixtures.h"
#include "scan/ReadMatcher.h"

using namespace tavlo;
using namespace tavlo::test;

namespace {

const std::filesystem::path kFastq = std::filesystem::path(TAVLO_REALDATA_DIR) / "fastq";

std::string gunzip(const std::filesystem::path& path) {
  std::string text;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[1 << 16];
  for (int got; (got = gzread(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  gzclose(file);
  return text;
}

// Every quality line replaced by one of the same length that passes everywhere.
std::string withGoodQualities(const std::string& fastq) {
  std::string result;
  std::size_t lineNo = 0;
  std::size_t seqLength = 0;
  for (std::size_t start = 0; start < fastq.size(); ++lineNo) {
    std::size_t end = fastq.find('\n', start);
    if (end == std::string::npos) end = fastq.size();
    const std::string line = fastq.substr(start, end - start);
    if (lineNo % 4 == 1) seqLength = line.size();
    result += lineNo % 4 == 3 ? std::string(seqLength, 'I') : line;
    result += '\n';
    start = end + 1;
  }
  return result;
}

std::string reverseComplement(const std::string& seq) {
  std::string text = seq;
  reverseComplementSeq(text);
  return text;
}

// A domain that counts a pair when either read holds the 20-mer in either orientation.
MutDomainPtr eitherReadEitherStrand(const std::string& kmer) {
  return domain(kmer, {entry("f1", kmer, "R1"), entry("f2", kmer, "R2"), entry("r1", reverseComplement(kmer), "R1"),
                       entry("r2", reverseComplement(kmer), "R2")});
}

std::int64_t domainCount(const MutDomain& domain) {
  return domain.totalNumberOfNormalReads + domain.totalNumberOfMutantReads;
}

}  // namespace

TEST(RealDataScan, FusionJunctionCountsMatchTheIndependentCount) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  // Junction 20-mers of the fusion list, with the pairs counted independently (README).
  const std::vector<std::pair<std::string, std::int64_t>> junctions = {
      {"GTCCACCGACACAGAAGAGT", 289}, {"GTCCACCGACAAGAGTGACA", 29}, {"GGGCGGGCCTTCTGGCCCAG", 14},
      {"GTATTACAAGTCTGGCATAG", 111}, {"GTATTACAAGTACTCTTCCA", 1},   {"CAACATACAGCTGCCTTATG", 166},
      {"TAGTAATCACNNNNNNNNNN", 0},   {"ATCAGAACAGGACTTGATTA", 15},  {"GGGCAGCAGACTGCATCAGG", 15},
      {"CAAGAGACAGGAGGATCCAA", 15},  {"GGGCAGCAGAGTCCTCCCCT", 9},   {"CCCAAATCCCCATCCAGCAC", 14},
      {"AGAATAGCAGATGTGCAGCA", 17},  {"TCCGAAACAGCATCTGCATT", 9},   {"CCCCACCTCACCGGCAGAGG", 7},
      {"CGCCTCGCTGCGATCCCTCA", 5},   {"GTACCAGCAGGCAGAGAAGA", 21},  {"GAGAAATAGAGTGTAGTGCT", 0},
      {"CCACCGAAAGATGATTTTTG", 10},  {"AACTCGTATGAGTCACCACC", 0},   {"CACTTAGTAGTGTACCGCCG", 5}};
  MutDomainList catalogue;
  for (const auto& junction : junctions) catalogue.push_back(eitherReadEitherStrand(junction.first));

  const std::string read1 = gunzip(kFastq / "fusioncatcher/FCTEST_S1_L001_R1_001.fastq.gz");
  const std::string read2 = gunzip(kFastq / "fusioncatcher/FCTEST_S1_L001_R2_001.fastq.gz");
  ASSERT_FALSE(read1.empty());

  ScanFixture good(catalogue);
  good.writeInputs(withGoodQualities(read1), withGoodQualities(read2));
  ASSERT_TRUE(good.scan()) << good.feedback.messages().front();
  EXPECT_EQ(good.record().totalNumberOfReads, 12546);

  // With the real qualities some occurrences are rejected, never more are found.
  ScanFixture real(catalogue);
  real.writeInputs(read1, read2);
  ASSERT_TRUE(real.scan());
  EXPECT_EQ(real.record().totalNumberOfReads, 12546);
  for (std::size_t i = 0; i < junctions.size(); ++i) {
    EXPECT_EQ(domainCount(*good.record().mutDomains[i]), junctions[i].second) << junctions[i].first;
    EXPECT_LE(domainCount(*real.record().mutDomains[i]), junctions[i].second) << junctions[i].first;
  }
  EXPECT_GT(domainCount(*real.record().mutDomains[0]), 0);
}

TEST(RealDataScan, CasavaNamesAgreeAcrossAMultiMemberPair) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  ScanFixture scan({eitherReadEitherStrand("GTTGGAGCTGGTGGCGTAGG")});
  scan.writeInputs(gunzip(kFastq / "hmf-100k/TESTX_H7YRLADXX_S1_L001_R1_001.fastq.gz"),
                   gunzip(kFastq / "hmf-100k/TESTX_H7YRLADXX_S1_L001_R2_001.fastq.gz"));
  ASSERT_TRUE(scan.scan());
  EXPECT_EQ(scan.record().totalNumberOfReads, 25000);
  EXPECT_TRUE(scan.feedback.messages().empty());
}

TEST(RealDataScan, SlashStyleNamesDifferAtTheFirstPair) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  ScanFixture scan({eitherReadEitherStrand("GTTGGAGCTGGTGGCGTAGG")});
  scan.writeInputs(readFile(kFastq / "cutadapt/CUTPAIRED_S1_L001_R1_001.fastq"),
                   readFile(kFastq / "cutadapt/CUTPAIRED_S1_L001_R2_001.fastq"));
  EXPECT_FALSE(scan.scan());
  EXPECT_EQ(scan.feedback.messages(), std::vector<std::string>{"Two fastq files do not match at @read1/1.\n"});
}

TEST(RealDataScan, EmptyReadsAndMissingFinalLineEnds) {
  TAVLO_SKIP_WITHOUT_REAL_DATA();
  // Read 1 of the first pair is empty, neither file ends with a line end, and the last
  // read 2 carries read number 1 in its comment: eight pairs are scanned.
  ScanFixture fastp({eitherReadEitherStrand("GTTGGAGCTGGTGGCGTAGG")});
  fastp.writeInputs(readFile(kFastq / "fastp/FASTPEDGE_S1_L001_R1_001.fastq"),
                    readFile(kFastq / "fastp/FASTPEDGE_S1_L001_R2_001.fastq"));
  ASSERT_TRUE(fastp.scan());
  EXPECT_EQ(fastp.record().totalNumberOfReads, 8);

  // Here the last read 2 has an empty quality line without a line end: the line reader
  // gives no line for it, so the record counts as cut off.
  ScanFixture ngsbits({eitherReadEitherStrand("GTTGGAGCTGGTGGCGTAGG")});
  ngsbits.writeInputs(gunzip(kFastq / "ngsbits/NGSB1EDGE_S1_L001_R1_001.fastq.gz"),
                      gunzip(kFastq / "ngsbits/NGSB1EDGE_S1_L001_R2_001.fastq.gz"));
  EXPECT_FALSE(ngsbits.scan());
  EXPECT_EQ(ngsbits.feedback.messages(),
            std::vector<std::string>{ngsbits.read2Path().string() + " ends in the middle of record 2502.\n"});
  EXPECT_EQ(ngsbits.record().totalNumberOfReads, 2000);  // the two whole batches before it
}
