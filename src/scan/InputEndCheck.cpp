/*
 * Condenses what each file still holds after read 1 ended into a few flags, and turns those into a
 * verdict.
 */
#include "scan/InputEndCheck.h"

#include "scan/ScanMessages.h"

namespace tavlo {

void InputEndCheck::Rest::add(ChunkLineReader& rest) {
  // Either state is final, so later chunks are not scanned and the readError found at the file's
  // end stands.
  if (holdsLine || ended) return;
  if (rest.holdsFurtherNonEmptyLine()) {
    holdsLine = true;
  } else if (rest.endsFile()) {
    ended = true;
    readError = rest.readError();
  }
}

InputEndCheck::Verdict InputEndCheck::verdict(const std::string& read1Path, const std::string& read2Path,
                                              std::string& message) const {
  const auto failure = [&message](std::string text) {
    message = std::move(text);
    return Verdict::failure;
  };
  if (m_read1GaveEmptyLine && m_read1.holdsLine) return failure(scan_messages::emptyLineBeforeEnd(read1Path));
  if (!m_read1.ended) return Verdict::pending;
  if (m_read1.readError) return failure(scan_messages::cannotRead(read1Path, m_read1.readError));
  // Looked at only once read 1 has ended: a line left in read 2 stays pending until then, so read
  // 1's own failure is reported first.
  if (m_read2.holdsLine) return failure(scan_messages::differentNumbersOfReads(read1Path, read2Path));
  if (!m_read2.ended) return Verdict::pending;
  if (m_read2.readError) return failure(scan_messages::cannotRead(read2Path, m_read2.readError));
  return Verdict::inputEnded;
}

}  // namespace tavlo
