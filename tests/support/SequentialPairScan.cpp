/*
 * Reads two FASTQ files in step, one record from each at a time, and tallies the pairs against the
 * catalogue's entries on one thread. sequentialScan opens both files and has SequentialPairReader
 * fill one slot after another; full batches, and the remainder at the end, go through countBatch,
 * which gathers the quality figures, turns read 2 round and then matches the pair. A failure from
 * the reader ends the scan at once with its message and leaves `succeeded` false, while the
 * tallies of batches already counted stay in the result.
 */
#include "support/SequentialPairScan.h"

#include <array>

#include "scan/QualityCount.h"
#include "scan/ReadMatcher.h"
#include "scan/ScanMessages.h"

namespace tavlo::test {

namespace {

// The read name is the name line up to its first space; the comment after it may differ.
void cutAtFirstSpace(std::string& nameLine) {
  // "@r7 1:N:0" and "@r7 2:N:0" both become "@r7"; a name line without a space is kept whole.
  const std::size_t space = nameLine.find(' ');
  if (space != std::string::npos) nameLine.resize(space);
}

// A name line that the line reader gave as no line although the file did not end there:
// a read error, or a line too long to be a name line.
std::string nameLineMissing(const LineReader& file, const std::string& path) {
  // Callers must have ruled out a plain end of the file first, because whatever is not a read
  // error is reported here as a line too long.
  return file.hadReadError() ? scan_messages::cannotRead(path, file.readError()) : scan_messages::lineTooLong(path);
}

}  // namespace

// Only references are kept, to the paths as well as to the line readers, so all four arguments
// must outlive the reader.
SequentialPairReader::SequentialPairReader(LineReader& read1, const std::string& read1Path, LineReader& read2,
                                           const std::string& read2Path)
    : m_read1(read1), m_read1Path(read1Path), m_read2(read2), m_read2Path(read2Path) {}

SequentialPairReader::Result SequentialPairReader::readPair(ReadPairSlot& slot, std::string& message) {
  // Raised before anything is read, so messages number the records from 1 and name the one being
  // read.
  ++m_recordNo;
  if (!m_read1.readLineWithLimit(slot.readName, kFastqLineLimit)) {
    // No read error and a text below the limit mean that the file simply ended; a text that
    // reached the limit is a line too long.
    if (!m_read1.hadReadError() && slot.readName.size() < kFastqLineLimit) return endOfInput(false, message);
    message = nameLineMissing(m_read1, m_read1Path);
    return Result::failure;
  }
  // An empty line may be the start of trailing blank lines, so endOfInput decides whether this is
  // the end or a gap before further text.
  if (slot.readName.empty()) return endOfInput(true, message);
  if (!m_read2.readLineWithLimit(m_read2Name, kFastqLineLimit)) {
    const bool ended = !m_read2.hadReadError() && m_read2Name.size() < kFastqLineLimit;
    message = ended ? scan_messages::differentNumbersOfReads(m_read1Path, m_read2Path)
                    : nameLineMissing(m_read2, m_read2Path);
    return Result::failure;
  }
  // Read 1's name is known not to be empty here, but read 2's has to be tested before front() is
  // called on it. If both are wrong, read 1's file is named.
  if (slot.readName.front() != '@' || m_read2Name.empty() || m_read2Name.front() != '@') {
    message = scan_messages::notFastqRecord(slot.readName.front() != '@' ? m_read1Path : m_read2Path, m_recordNo,
                                            "name line does not begin with \"@\"");
    return Result::failure;
  }
  cutAtFirstSpace(slot.readName);
  cutAtFirstSpace(m_read2Name);
  if (slot.readName != m_read2Name) {
    message = scan_messages::readNamesDiffer(slot.readName);
    return Result::failure;
  }

  struct Line {
    LineReader& file;
    std::string& text;
  };
  // Each file must give its sequence, separator and quality in this order, as every call takes
  // that file's next line. Both separators can share one string because the loop checks each
  // before the next is read.
  const std::array<Line, 6> lines{{{m_read1, slot.r1Seq},
                                   {m_read2, slot.r2Seq},
                                   {m_read1, m_separator},
                                   {m_read2, m_separator},
                                   {m_read1, slot.r1Qual},
                                   {m_read2, slot.r2Qual}}};
  for (const Line& line : lines) {
    const std::string& path = &line.file == &m_read1 ? m_read1Path : m_read2Path;
    if (!line.file.readLineWithLimit(line.text, kFastqLineLimit)) {
      if (line.file.hadReadError()) message = scan_messages::cannotRead(path, line.file.readError());
      else if (line.text.size() >= kFastqLineLimit) message = scan_messages::lineTooLong(path);
      else message = scan_messages::endsInsideRecord(path, m_recordNo);
      return Result::failure;
    }
    // The address tells a separator from a sequence or quality line, whatever the text holds.
    if (&line.text == &m_separator && (m_separator.empty() || m_separator[0] != '+')) {
      message = scan_messages::notFastqRecord(path, m_recordNo, "third line does not begin with \"+\"");
      return Result::failure;
    }
  }
  return Result::pair;
}

// Read 1 has ended where a record would begin. Whatever either file still holds would be
// lost without a word, so it fails the scan.
SequentialPairReader::Result SequentialPairReader::endOfInput(bool read1GaveEmptyLine, std::string& message) {
  if (read1GaveEmptyLine && m_read1.holdsFurtherNonEmptyLine()) {
    message = scan_messages::emptyLineBeforeEnd(m_read1Path);
    return Result::failure;
  }
  // Asked after the look ahead, so that a read error met there is reported too.
  if (m_read1.hadReadError()) {
    message = scan_messages::cannotRead(m_read1Path, m_read1.readError());
    return Result::failure;
  }
  if (m_read2.holdsFurtherNonEmptyLine()) {
    message = scan_messages::differentNumbersOfReads(m_read1Path, m_read2Path);
    return Result::failure;
  }
  if (m_read2.hadReadError()) {
    message = scan_messages::cannotRead(m_read2Path, m_read2.readError());
    return Result::failure;
  }
  return Result::endOfInput;
}

SequentialScan sequentialScan(const std::string& read1Path, const std::string& read2Path,
                              const MutDomainList& domains) {
  SequentialScan scan;
  LineReader read1;
  LineReader read2;
  if (!read1.open(read1Path) || !read2.open(read2Path)) {
    scan.messages.push_back("cannot open the copies\n");
    return scan;
  }
  const ReadMatcher matcher(domains);
  ReadMatcher::Scratch scratch(matcher);
  scan.matches.assign(matcher.entryCount(), 0);
  scan.qualityFailures.assign(matcher.entryCount(), 0);
  SequentialPairReader reader(read1, read1Path, read2, read2Path);
  std::vector<ReadPairSlot> batch;
  std::int64_t pairsRead = 0;
  // Counts a batch read whole, as a worker and the merge step did.
  const auto countBatch = [&] {
    // Counts pairs with an empty sequence as well, unlike totalNumberOfReads, so files of nothing
    // but empty reads are not reported as holding no reads.
    pairsRead += static_cast<std::int64_t>(batch.size());
    for (ReadPairSlot& slot : batch) {
      // The quality figures are taken before read 2 is turned round, so they see both reads in the
      // order of their files.
      addRead(scan.read1Quality, slot.r1Seq, slot.r1Qual);
      addRead(scan.read2Quality, slot.r2Seq, slot.r2Qual);
      // Sequence and quality are reversed together, which keeps each quality value at its own
      // base.
      reverseComplementSeq(slot.r2Seq);
      reverseQual(slot.r2Qual);
      if (slot.r1Seq.empty() || slot.r2Seq.empty()) continue;
      ++scan.totalNumberOfReads;
      if (matcher.matchPair({slot.r1Seq, slot.r1Qual, slot.r2Seq, slot.r2Qual}, {scan.matches, scan.qualityFailures},
                            scratch))
        continue;
      ++scan.readsFailedToBeMapped;
      // Read 2 is written as its reverse complement, the form in which it was matched.
      scan.unassignedText += slot.r1Seq + "\n" + slot.r2Seq + "\n";
    }
    batch.clear();
  };
  std::string message;
  for (;;) {
    ReadPairSlot slot;
    const SequentialPairReader::Result result = reader.readPair(slot, message);
    if (result == SequentialPairReader::Result::failure) {
      // Pairs still in `batch` are dropped uncounted: with batches of 1000, a failure at record
      // 2500 leaves 2000 pairs counted and 499 dropped.
      scan.messages.push_back(message);
      return scan;
    }
    if (result == SequentialPairReader::Result::endOfInput) break;
    batch.push_back(std::move(slot));
    if (batch.size() == kBatchSize) countBatch();
  }
  // Counts the last, partly filled batch; an empty one adds nothing.
  countBatch();
  if (pairsRead == 0) {
    scan.messages.push_back(scan_messages::holdNoReads(read1Path, read2Path));
    return scan;
  }
  scan.succeeded = true;
  return scan;
}

}  // namespace tavlo::test
