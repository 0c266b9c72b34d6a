/*
 * Composes the text a scan puts in the error log. The message functions hand their pieces to join,
 * which copies them into one owned string, so the caller may drop the paths and names it passed
 * once the call returns. The two describe functions turn an exception into one of those messages
 * by rethrowing it and sorting it by type. Nothing here keeps state between calls.
 */
#include "scan/ScanMessages.h"

#include <cstring>
#include <exception>
#include <initializer_list>
#include <new>

#include "platform/NumberFormat.h"

namespace tavlo::scan_messages {

namespace {

// The parts are views and must outlive this call: the temporaries that callers make with
// formatLong last until their full expression ends, when the text has already been copied.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace

std::string readNamesDiffer(std::string_view read1Name) {
  return join({"Two fastq files do not match at ", read1Name, ".\n"});
}

std::string endsInsideRecord(std::string_view path, std::int64_t recordNo) {
  return join({path, " ends in the middle of record ", formatLong(recordNo), ".\n"});
}

std::string notFastqRecord(std::string_view path, std::int64_t recordNo, std::string_view what) {
  return join({path, ": record ", formatLong(recordNo), " is not a FASTQ record: its ", what, ".\n"});
}

std::string lineTooLong(std::string_view path) { return join({"Line too long in ", path, ".\n"}); }

std::string differentNumbersOfReads(std::string_view read1Path, std::string_view read2Path) {
  return join({read1Path, " and ", read2Path, " hold different numbers of reads.\n"});
}

std::string emptyLineBeforeEnd(std::string_view path) {
  return join({"Empty line before the last read of ", path, ".\n"});
}

std::string holdNoReads(std::string_view read1Path, std::string_view read2Path) {
  return join({read1Path, " and ", read2Path, " hold no reads.\n"});
}

std::string cannotRead(std::string_view path, int error) {
  return join({"Cannot read ", path, ": ", std::strerror(error), ".\n"});
}
// The char pointer from strerror converts to a string_view but not to an int, so this picks the
// overload below and does not call itself.
std::string cannotWrite(std::string_view path, int error) { return cannotWrite(path, std::strerror(error)); }
std::string cannotWrite(std::string_view path, std::string_view reason) {
  return join({"Cannot write ", path, ": ", reason, ".\n"});
}

std::string notEnoughMemory(std::string_view read1Path, std::string_view read2Path) {
  return join({"Not enough memory to scan ", read1Path, " and ", read2Path, ".\n"});
}

std::string scanFailed(std::string_view read1Path, std::string_view read2Path, std::string_view reason) {
  return join({"Scanning ", read1Path, " and ", read2Path, " failed: ", reason, ".\n"});
}

std::string describeCurrentException(std::string_view read1Path, std::string_view read2Path) noexcept {
  return describeException(std::current_exception(), read1Path, read2Path);
}

// `failure` must hold an exception, since rethrowing a null pointer is undefined.
std::string describeException(const std::exception_ptr& failure, std::string_view read1Path,
                              std::string_view read2Path) noexcept {
  // The outer try catches what building the message may itself throw, such as a second bad_alloc;
  // leaving a noexcept function, that would end the program.
  try {
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      // Handled ahead of std::exception, its base class, which would otherwise take this case too.
      return notEnoughMemory(read1Path, read2Path);
    } catch (const std::exception& error) {
      return scanFailed(read1Path, read2Path, error.what());
    } catch (...) {
      return scanFailed(read1Path, read2Path, "unexpected error");
    }
  } catch (...) {
    return {};
  }
}

}  // namespace tavlo::scan_messages
