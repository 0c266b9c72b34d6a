/*
 * Finds the FASTQ file that belongs with an opened one, and reads a patient number from a read-1
 * name. The opened name is split at its read marker and rejoined around the other marker; the name
 * so formed is then looked up on disk and gains or loses ".gz" if only that variant exists. The
 * number comes from three rules, each tried only when the one before finds nothing.
 */
#include "document/FastqNames.h"

#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/PathNames.h"
#include "scan/ReadNames.h"

namespace tavlo {
namespace {

constexpr std::string_view kSampleMarker = "_S";

// The pieces of `text` between the occurrences of `separator`.
std::vector<std::string> componentsSeparatedBy(const std::string& text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // The rest is added even when empty, so a text without the separator still gives one piece.
  pieces.push_back(text.substr(start));
  return pieces;
}

// The partner of a name holding `own`: its first piece, `other`, its second piece.
std::string partnerName(const std::string& name, std::string_view own, std::string_view other) {
  // `own` must occur in the name, or there is no second piece: "P_S3_R1_001.fastq" splits into
  // "P_S3" and "001.fastq" and becomes "P_S3_R2_001.fastq".
  std::vector<std::string> pieces = componentsSeparatedBy(name, own);
  return pieces[0] + std::string(other) + pieces[1];
}

bool directoryHolds(const std::string& dir, const std::string& name) {
  // With an error code the lookup doesn't throw; a folder that can't be examined counts as not
  // holding the file.
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::path(dir + "/" + name), ignored);
}

// Looks for the partner by its extension; on success `partner` is the name found.
bool findPartner(const std::string& dir, std::string& partner) {
  const std::string extension = extensionOf(partner);
  if (extension == "fastq") {
    if (directoryHolds(dir, partner)) return true;
    if (directoryHolds(dir, partner + std::string(kGzipSuffix))) {
      partner += kGzipSuffix;
      return true;
    }
    return false;
  }
  if (extension == kGzipExtension) {
    if (directoryHolds(dir, partner)) return true;
    std::string plain = partner.substr(0, partner.size() - kGzipSuffix.size());
    if (directoryHolds(dir, plain)) {
      partner = std::move(plain);
      return true;
    }
  }
  // Other extensions end here without a lookup, so their pair is not found even if the partner
  // exists.
  return false;
}

// The cast is needed because isdigit is undefined for negative char values.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool isCompressedName(const std::string& name) { return extensionOf(name) == kGzipExtension; }

FastqPair findFastqPair(const std::string& dir, const std::string& openedName) {
  FastqPair pair;
  // Read 1 is tested first, so a name with both markers counts as read 1; with neither, both names
  // stay empty.
  if (openedName.find(kRead1Marker) != std::string::npos) {
    pair.file1 = openedName;
    pair.file2 = partnerName(openedName, kRead1Marker, kRead2Marker);
    pair.found = findPartner(dir, pair.file2);
  } else if (openedName.find(kRead2Marker) != std::string::npos) {
    pair.file2 = openedName;
    pair.file1 = partnerName(openedName, kRead2Marker, kRead1Marker);
    pair.found = findPartner(dir, pair.file1);
  }
  return pair;
}

std::string patientNoFromRead1Name(const std::string& read1Name) {
  // The sample number the sequencer writes: the last "_S<digits>_", so that a name such as
  // Lung_Sample_S3_... gives 3 rather than the text after "_Sample".
  for (std::size_t at = read1Name.rfind(kSampleMarker); at != std::string::npos;
       at = at == 0 ? std::string::npos : read1Name.rfind(kSampleMarker, at - 1)) {
    // A match at position 0 is the last one tried, since `at - 1` would wrap round and restart the
    // search from the end.
    std::size_t digitsStart = at + kSampleMarker.size();
    std::size_t digitsEnd = digitsStart;
    while (digitsEnd < read1Name.size() && isDigit(read1Name[digitsEnd])) ++digitsEnd;
    // In "A_S12_S3x_R1_" the last marker fails because 'x' follows the 3, so the search steps back
    // to "_S12_" and gives 12.
    if (digitsEnd > digitsStart && digitsEnd < read1Name.size() && read1Name[digitsEnd] == '_') {
      return read1Name.substr(digitsStart, digitsEnd - digitsStart);
    }
  }
  // No marker had digits closed by '_': "Lung_Sample_R1_" gives "ample".
  std::size_t first = read1Name.find(kSampleMarker);
  if (first != std::string::npos) {
    std::size_t start = first + kSampleMarker.size();
    std::size_t end = read1Name.find('_', start);
    return read1Name.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return read1Name.substr(0, read1Name.find(kRead1Marker));
}

}  // namespace tavlo
