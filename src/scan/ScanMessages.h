#pragma once

#include <exception>
#include <cstdint>
#include <string>
#include <string_view>

// The error-log messages of a scan, each ending in a line feed.
namespace tavlo::scan_messages {

std::string readNamesDiffer(std::string_view read1Name);             // "Two fastq files do not match at %s.\n"
// "%@ ends in the middle of record %ld.\n": the file was cut short inside a record.
std::string endsInsideRecord(std::string_view path, std::int64_t recordNo);
// "%@: record %ld is not a FASTQ record: its %@.\n", `what` saying which line is not as it must be.
std::string notFastqRecord(std::string_view path, std::int64_t recordNo, std::string_view what);
std::string lineTooLong(std::string_view path);                      // "Line too long in %@.\n"
std::string differentNumbersOfReads(std::string_view read1Path, std::string_view read2Path);
std::string emptyLineBeforeEnd(std::string_view path);
std::string holdNoReads(std::string_view read1Path, std::string_view read2Path);  // "%@ and %@ hold no reads.\n"
// "Cannot read %@: %s.\n" and "Cannot write %@: %s.\n", %s the system's reason for `error`
// (an errno value), e.g. "Permission denied", "No space left on device".
std::string cannotRead(std::string_view path, int error);
std::string cannotWrite(std::string_view path, int error);
std::string cannotWrite(std::string_view path, std::string_view reason);  // the reason in words
std::string notEnoughMemory(std::string_view read1Path, std::string_view read2Path);
std::string scanFailed(std::string_view read1Path, std::string_view read2Path, std::string_view reason);
// The message for the exception being handled (call inside a catch block): running out of
// memory, or the exception's own text. Empty only when even that text cannot be made.
std::string describeCurrentException(std::string_view read1Path, std::string_view read2Path) noexcept;
// The same for an exception caught elsewhere, e.g. a task's that its thread kept.
std::string describeException(const std::exception_ptr& failure, std::string_view read1Path,
                              std::string_view read2Path) noexcept;

}  // namespace tavlo::scan_messages
