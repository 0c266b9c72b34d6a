#include "scan/FastqPairReader.h"

#include <array>

#include "scan/ScanMessages.h"

namespace tavlo {

namespace {

// The read name is the name line up to its first space; the comment after it may differ.
void cutAtFirstSpace(std::string& nameLine) {
  const std::size_t space = nameLine.find(' ');
  if (space != std::string::npos) nameLine.resize(space);
}

// A name line that the line reader gave as no line although the file did not end there:
// a read error, or a line too long to be a name line.
std::string nameLineMissing(const ChunkLineReader& file, const std::string& path) {
  return file.hadReadError() ? scan_messages::cannotRead(path, file.readError()) : scan_messages::lineTooLong(path);
}

}  // namespace

FastqPairReader::FastqPairReader(ChunkLineReader& read1, const std::string& read1Path, ChunkLineReader& read2,
                                 const std::string& read2Path, ReadNameRule nameRule, std::int64_t firstRecordNo)
    : m_read1(read1),
      m_read1Path(read1Path),
      m_read2(read2),
      m_read2Path(read2Path),
      m_nameRule(nameRule),
      m_recordNo(firstRecordNo - 1) {}

FastqPairReader::Result FastqPairReader::readPair(ReadPairSlot& slot, std::string& message) {
  ++m_recordNo;
  if (!m_read1.readLineWithLimit(slot.readName, kLineLimit)) {
    if (!m_read1.hadReadError() && slot.readName.size() < kLineLimit) return Result::endOfInput;
    message = nameLineMissing(m_read1, m_read1Path);
    return Result::failure;
  }
  if (slot.readName.empty()) {
    m_read1GaveEmptyLine = true;
    return Result::endOfInput;
  }
  if (!m_read2.readLineWithLimit(m_read2Name, kLineLimit)) {
    const bool ended = !m_read2.hadReadError() && m_read2Name.size() < kLineLimit;
    message = ended ? scan_messages::differentNumbersOfReads(m_read1Path, m_read2Path)
                    : nameLineMissing(m_read2, m_read2Path);
    return Result::failure;
  }
  // Other text (FASTA, a sample sheet) would have its next record's bases read as qualities.
  if (slot.readName.front() != '@' || m_read2Name.empty() || m_read2Name.front() != '@') {
    const bool read1Wrong = slot.readName.front() != '@';
    message = scan_messages::notFastqRecord(read1Wrong ? m_read1Path : m_read2Path, m_recordNo,
                                            "name line does not begin with \"@\"");
    return Result::failure;
  }
  cutAtFirstSpace(slot.readName);
  cutAtFirstSpace(m_read2Name);
  if (!readNamesAgree(slot.readName, m_read2Name, m_nameRule)) {
    message = scan_messages::readNamesDiffer(slot.readName);
    return Result::failure;
  }

  struct Line {
    ChunkLineReader& file;
    std::string& text;
  };
  const std::array<Line, 6> lines{{{m_read1, slot.r1Seq},
                                   {m_read2, slot.r2Seq},
                                   {m_read1, m_separator},
                                   {m_read2, m_separator},
                                   {m_read1, slot.r1Qual},
                                   {m_read2, slot.r2Qual}}};
  for (const Line& line : lines) {
    const std::string& path = &line.file == &m_read1 ? m_read1Path : m_read2Path;
    if (!line.file.readLineWithLimit(line.text, kLineLimit)) {
      if (line.file.hadReadError()) {
        message = scan_messages::cannotRead(path, line.file.readError());
      } else if (line.text.size() >= kLineLimit) {
        message = scan_messages::lineTooLong(path);
      } else {
        message = scan_messages::endsInsideRecord(path, m_recordNo);
      }
      return Result::failure;
    }
    if (&line.text == &m_separator && (m_separator.empty() || m_separator.front() != '+')) {
      message = scan_messages::notFastqRecord(path, m_recordNo, "third line does not begin with \"+\"");
      return Result::failure;
    }
  }
  return Result::pair;
}

}  // namespace tavlo
