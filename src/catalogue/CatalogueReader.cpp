#include "catalogue/CatalogueReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include "catalogue/FieldScanner.h"
#include "catalogue/Strands.h"
#include "catalogue/WildCard.h"
#include "platform/AsciiCase.h"
#include "platform/LineReader.h"
#include "platform/NumberFormat.h"
#include "platform/Sha256.h"
#include "platform/Utf8.h"

namespace tavlo {

namespace {

constexpr int kLineLimit = 999;  // a catalogue line holds at most 998 characters
constexpr std::string_view kEndMark = "//EntryEnds";
constexpr std::string_view kStopSearchOption = "StopSearchIfMatched";
constexpr std::string_view kCatalogueFileName = "ReferenceNucleotideSequence.txt";
// Editors that save "UTF-8 with BOM" put it before the first line, where it would hide the
// first domain's "*"; it is no character of the line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The number of bytes dropped.
std::size_t dropByteOrderMark(std::string& firstLine) {
  if (!firstLine.starts_with(kByteOrderMark)) return 0;
  firstLine.erase(0, kByteOrderMark.size());
  return kByteOrderMark.size();
}

std::string cannotRead(const std::filesystem::path& path, std::string_view reason) {
  return "The catalogue " + path.string() + " cannot be read: " + std::string(reason) + ".";
}

std::string systemReason(int error) {
  return error != 0 ? std::error_code(error, std::generic_category()).message() : "an input error occurred";
}

// The catalogue's lines, numbered for messages. Stopping at an over-long line would drop
// every domain after it unnoticed, so such a line, like an input error, refuses the file.
class CatalogueLines {
 public:
  enum class Status { Line, End, Failed };

  CatalogueLines(LineReader& file, const std::filesystem::path& path) : m_file(file), m_path(path) {}

  Status next(std::string& line, std::string& message) {
    ++m_lineNumber;
    const bool firstLine = m_lineNumber == 1;
    // The first line may carry a byte order mark besides its characters.
    const int limit = kLineLimit + (firstLine ? static_cast<int>(kByteOrderMark.size()) : 0);
    const bool gotLine = readLineWithLimit(line, limit, m_file);
    if (m_file.hadReadError()) {
      message = cannotRead(m_path, systemReason(errno));
      return Status::Failed;
    }
    const std::size_t markBytes = firstLine ? dropByteOrderMark(line) : 0;
    if (firstLine) m_firstLine = line;
    if (line.size() >= static_cast<std::size_t>(kLineLimit)) {
      message = cannotRead(m_path, "line " + formatLong(m_lineNumber) + " is longer than " +
                                       formatLong(kLineLimit - 1) + " characters");
      return Status::Failed;
    }
    // Names and the first line go into results and JSON, which hold UTF-8 only; the offset
    // counts the line's bytes in the file, a byte order mark too.
    if (const std::optional<std::size_t> offset = platform::firstNonUtf8Byte(line)) {
      message = cannotRead(m_path, "line " + formatLong(m_lineNumber) + " is not valid UTF-8 at byte offset " +
                                       formatLong(static_cast<std::int64_t>(markBytes + *offset)) + " of the line");
      return Status::Failed;
    }
    return gotLine ? Status::Line : Status::End;
  }

  std::int64_t lineNumber() const { return m_lineNumber; }

  // The first line read, without its byte order mark.
  const std::string& firstLine() const { return m_firstLine; }

 private:
  LineReader& m_file;
  const std::filesystem::path& m_path;
  std::string m_firstLine;
  std::int64_t m_lineNumber = 0;
};

std::string onLine(std::int64_t lineNumber) { return "line " + formatLong(lineNumber); }

// "*name type option": the characters after the "*".
MutDomainPtr domainFromHeader(std::string_view fields) {
  auto domain = std::make_shared<MutDomain>();
  FieldScanner scanner(fields);
  std::string option;
  // A field that is missing, and every field after it, keeps its empty default.
  scanner.word(domain->name);
  scanner.word(domain->type);
  scanner.word(option);
  domain->canStopSearchIfMatched = platform::equalsIgnoringAsciiCase(option, kStopSearchOption);
  return domain;
}

// ">name left right strands background falsePositive falseNegative minimumReads".
MutationPtr entryFromLine(std::string_view fields) {
  auto entry = std::make_shared<Mutation>();
  FieldScanner scanner(fields);
  // A field that cannot be read, and every field after it, keeps its empty or zero default.
  scanner.word(entry->name);
  scanner.word(entry->before10bp);
  scanner.word(entry->after10bp);
  scanner.word(entry->strandRequiredToRead);
  scanner.real(entry->referenceFrequencyOfTheMutantReads);
  scanner.real(entry->allowableFalsePositiveRate);
  scanner.real(entry->allowableFalseNegativeRate);
  scanner.integer(entry->minimumRequiredNumberOfInformativeReads);
  return entry;
}

// What the file gives, checked as it is read: a mistake that the reader would otherwise take
// silently (a header cut short at a NUL, an entry that can never count, two domains or
// entries that the outputs could not tell apart) refuses the catalogue.
class CatalogueChecks {
 public:
  explicit CatalogueChecks(const std::filesystem::path& path) : m_path(path) {}

  bool acceptHeader(std::string_view line, const MutDomain& domain, std::int64_t lineNumber, std::string& message) {
    if (line.find('\0') != std::string_view::npos) {
      message = cannotRead(m_path, "the domain header on " + onLine(lineNumber) + " holds a NUL byte");
      return false;
    }
    m_entryLines.clear();
    return acceptName(m_domainLines, "the domain " + domain.name, domain.name, lineNumber, message);
  }

  bool acceptEntry(const Mutation& entry, const MutDomain& domain, std::int64_t lineNumber, std::string& message) {
    if (!vocabulary::isKnownStrands(entry.strandRequiredToRead)) {
      const std::string given = entry.strandRequiredToRead.empty() ? "has no strands field"
                                                                   : "has the strands field " + entry.strandRequiredToRead;
      message = "The catalogue entry " + entry.name + " of domain " + domain.name + " on " + onLine(lineNumber) +
                " of " + m_path.string() + " " + given + ": it must be " + std::string(vocabulary::kStrandsBoth) +
                ", " + std::string(vocabulary::kStrandsRead1) + " or " + std::string(vocabulary::kStrandsRead2) + ".";
      return false;
    }
    return acceptName(m_entryLines, "the entry " + entry.name + " of domain " + domain.name, entry.name, lineNumber,
                      message);
  }

 private:
  using FirstLines = std::map<std::string, std::int64_t, std::less<>>;

  bool acceptName(FirstLines& seen, const std::string& what, const std::string& name, std::int64_t lineNumber,
                  std::string& message) {
    const auto [first, isNew] = seen.try_emplace(name, lineNumber);
    if (isNew) return true;
    message = "The catalogue " + m_path.string() + " names " + what + " twice: on " + onLine(first->second) +
              " and on " + onLine(lineNumber) + ".";
    return false;
  }

  const std::filesystem::path& m_path;
  FirstLines m_domainLines;
  FirstLines m_entryLines;  // of the current domain
};

// The core runs from the first base of the first left context to the last base of the
// first right context; a right context ending before the left one begins leaves the rest
// of the sequence, one ending right where it begins leaves an empty core.
bool prepareForSearching(Mutation& entry, const MutDomain& domain, const std::filesystem::path& path,
                         std::string& message) {
  entry.seqContainsWildCard = containsWildCard(entry.seq);
  const std::optional<std::size_t> start = findSeqWithWildCard(entry.seq, entry.before10bp);
  const std::optional<std::size_t> afterStart = findSeqWithWildCard(entry.seq, entry.after10bp);
  if (!start || !afterStart) {
    const std::string reason =
        entry.seq.empty() ? std::string("its sequence is empty")
        : !start          ? "its left context " + entry.before10bp + " does not occur in its sequence"
                          : "its right context " + entry.after10bp + " does not occur in its sequence";
    message = "The catalogue entry " + entry.name + " of domain " + domain.name + " in " + path.string() +
              " has no core: " + reason + ".";
    return false;
  }
  const std::size_t end = *afterStart + entry.after10bp.size();
  if (end > *start)
    entry.coreSeq = entry.seq.substr(*start, end - *start);
  else if (end < *start)
    entry.coreSeq = entry.seq.substr(*start);
  else
    entry.coreSeq.clear();
  entry.coreSeqContainsWildCard = containsWildCard(entry.coreSeq);
  return true;
}

// What identifies the bytes a catalogue was parsed from.
struct BytesParsed {
  platform::Sha256 digest;
  std::string firstLine;
};

// Parses the catalogue at `path`; with `bytes`, digests every byte of the file as it is read.
bool parseCatalogue(const std::filesystem::path& path, MutDomainList& domains, std::string& message,
                    BytesParsed* bytes) {
  LineReader file;
  if (!file.open(path)) {
    message = cannotRead(path, file.notRegularFile() ? "not a regular file" : systemReason(errno));
    return false;
  }
  if (bytes != nullptr) file.digestWhatIsRead(bytes->digest);
  CatalogueLines lines(file, path);
  CatalogueChecks checks(path);
  MutDomainList read;
  std::string line;
  for (;;) {
    const CatalogueLines::Status status = lines.next(line, message);
    if (status == CatalogueLines::Status::Failed) return false;
    if (status == CatalogueLines::Status::End || line == kEndMark) break;
    const char kind = line.empty() ? '\0' : line.front();
    if (kind == '*') {
      MutDomainPtr domain = domainFromHeader(std::string_view(line).substr(1));
      if (!checks.acceptHeader(line, *domain, lines.lineNumber(), message)) return false;
      read.push_back(std::move(domain));
    } else if (kind == '>') {
      MutationPtr entry = entryFromLine(std::string_view(line).substr(1));
      const std::int64_t entryLine = lines.lineNumber();
      // The line after an entry line is its sequence, whatever it begins with.
      const CatalogueLines::Status sequenceStatus = lines.next(line, message);
      if (sequenceStatus == CatalogueLines::Status::Failed) return false;
      if (sequenceStatus == CatalogueLines::Status::Line) FieldScanner(line).word(entry->seq);
      // An entry before the first domain header belongs to no domain and is dropped.
      if (read.empty()) continue;
      if (!checks.acceptEntry(*entry, *read.back(), entryLine, message)) return false;
      read.back()->mutationMutAr.push_back(std::move(entry));
    }
    // Any other line is a comment or ignored, an empty one included.
  }
  // With no entry to count, every patient would be called Negative on nothing: an empty file,
  // a FASTA panel or a README given as the catalogue.
  const auto holdsEntries = [](const MutDomainPtr& domain) { return !domain->mutationMutAr.empty(); };
  if (std::none_of(read.begin(), read.end(), holdsEntries)) {
    message = "The catalogue " + path.string() + " holds no domain with entries.";
    return false;
  }
  for (const MutDomainPtr& domain : read)
    for (const MutationPtr& entry : domain->mutationMutAr)
      if (!prepareForSearching(*entry, *domain, path, message)) return false;
  if (bytes != nullptr) {
    // What follows the end mark is part of the file its digest names.
    if (!file.readToEnd()) {
      message = cannotRead(path, systemReason(file.readError()));
      return false;
    }
    bytes->firstLine = lines.firstLine();
  }
  domains = std::move(read);
  return true;
}

}  // namespace

bool setUpMutDomainsMutAr(const std::filesystem::path& path, MutDomainList& domains, std::string& message) {
  return parseCatalogue(path, domains, message, nullptr);
}

std::shared_ptr<const Catalogue> readCatalogue(const std::filesystem::path& path, std::string& message) {
  // The results record the path made whole, as a provenance does.
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(path, error);
  message = platform::notUtf8PathReason("The catalogue", (error ? path : whole.lexically_normal()).string());
  if (!message.empty()) return nullptr;
  auto catalogue = std::make_shared<Catalogue>();
  catalogue->path = path;
  BytesParsed bytes;
  if (!parseCatalogue(path, catalogue->mutDomains, message, &bytes)) return nullptr;
  catalogue->sha256 = bytes.digest.hexDigest();
  catalogue->thresholdLine = std::move(bytes.firstLine);
  return catalogue;
}

std::filesystem::path defaultCataloguePath(const std::filesystem::path& executableDir) {
  return (executableDir / TAVLO_CATALOGUE_DIR_FROM_BIN / kCatalogueFileName).lexically_normal();
}

bool findDefaultCatalogue(const std::filesystem::path& executableDir, std::filesystem::path& found,
                          std::string& message) {
  found = defaultCataloguePath(executableDir);
  std::error_code error;
  if (std::filesystem::exists(found, error)) return true;
  message = "The program's catalogue is missing: it was looked for at " + found.string() +
            ", where its installation keeps it.";
  return false;
}

}  // namespace tavlo
