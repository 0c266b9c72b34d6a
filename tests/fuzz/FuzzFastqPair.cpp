#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "MatcherAgreement.h"
#include "catalogue/CatalogueReader.h"
#include "document/InputPreparation.h"
#include "platform/LineReader.h"
#include "scan/ReadMatcher.h"
#include "scan/ReadPairBatch.h"
#include "platform/WorkerPool.h"
#include "scan/ScanFixtures.h"
#include "support/SequentialPairScan.h"
#include "support/TempDir.h"

// A patient's two FASTQ files, made from the fuzzer's bytes, go through the input copy, the
// pair reader and both matchers, with every read of the system returning only a few bytes
// at a time when the input asks for it.
//
// Input: six bytes, then the read-1 text and the read-2 text. Byte 0 and byte 1 give how read 1
// and read 2 are stored (see Form), byte 2 the most bytes a read returns, byte 3 a damage done
// to one of the stored files, bytes 4 and 5 the length of the read-1 text (little-endian; 0xffff:
// read 2 is read 1 again).
//
// Checks: a copy that is refused leaves nothing beside the inputs; an accepted copy of a plain
// file equals its bytes, of a compressed file what zlib's own gzip reader decompresses (and a
// sound compressed file is accepted); the pair reader never fails without a message; the
// indexed and the reference matcher count every pair alike; the scan, its workers reading the
// pairs, gives the sequential reader's messages, counts and unassigned reads.

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t size);

namespace {

// Set while an input is being prepared and read; 0 lets every read return what it can.
std::atomic<std::size_t> g_mostBytesPerRead{0};

}  // namespace

// The system's read, for every caller in the program (linked with --wrap=read).
extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size) {
  const std::size_t most = g_mostBytesPerRead.load(std::memory_order_relaxed);
  return __real_read(fd, buffer, most != 0 ? std::min(size, most) : size);
}

namespace {

using namespace tavlo;

enum class Form : std::uint8_t {
  plain,             // a .fastq file, the text as it is
  oneMember,         // .fastq.gz, one gzip member
  severalMembers,    // .fastq.gz, three members one after the other
  bgzf,              // .fastq.gz, blocks with the "BC" extra field and the end-of-file block
  bgzfWithoutEnd,    // the same, cut short before the end-of-file block
  bytesAsCompressed, // .fastq.gz holding the text itself: no gzip data unless the text is
};
constexpr std::uint8_t kForms = 6;

constexpr std::array<std::size_t, 12> kReadSizes = {0, 1, 2, 3, 5, 8, 13, 64, 509, 510, 511, 4095};

// The end-of-file block of the BGZF layout: an empty member with the "BC" field.
constexpr std::array<unsigned char, 28> kBgzfEnd = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 0x42, 0x43,
                                                    2,    0,    0x1b, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Deflates `text` with zlib's gzip wrapper (windowBits 31) or as raw data (windowBits −15).
std::string deflated(std::string_view text, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) __builtin_trap();
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) __builtin_trap();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One BGZF block: a gzip member whose extra field "BC" gives the block's size less one.
std::string bgzfBlock(std::string_view text) {
  const std::string body = deflated(text, -15);
  std::string block = {'\x1f', '\x8b', '\x08', '\x04', 0, 0, 0, 0, 0, '\xff', 6, 0, 'B', 'C', 2, 0};
  appendLittleEndian(block, static_cast<std::uint32_t>(block.size() + 2 + body.size() + 8 - 1), 2);
  block += body;
  const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
  appendLittleEndian(block, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(text.size()))), 4);
  appendLittleEndian(block, static_cast<std::uint32_t>(text.size()), 4);
  return block;
}

// A stored file, and for the BGZF forms where each block ends and whether it holds data.
struct Stored {
  std::string bytes;
  std::vector<std::pair<std::size_t, bool>> blockEnds;
};

// The text cut into three pieces, each stored as its own member or block.
void appendPieces(Stored& file, std::string_view text, std::string (*piece)(std::string_view), bool bgzf) {
  const std::size_t third = text.size() / 3;
  for (std::string_view part : {text.substr(0, third), text.substr(third, third), text.substr(2 * third)}) {
    file.bytes += piece(part);
    if (bgzf) file.blockEnds.emplace_back(file.bytes.size(), !part.empty());
  }
}

std::string gzipMember(std::string_view text) { return deflated(text, 31); }

Stored stored(std::string_view text, Form form) {
  Stored file;
  switch (form) {
    case Form::plain:
    case Form::bytesAsCompressed: file.bytes = text; break;
    case Form::oneMember: file.bytes = gzipMember(text); break;
    case Form::severalMembers: appendPieces(file, text, gzipMember, false); break;
    case Form::bgzf:
      appendPieces(file, text, bgzfBlock, true);
      file.bytes.append(kBgzfEnd.begin(), kBgzfEnd.end());
      file.blockEnds.emplace_back(file.bytes.size(), false);
      break;
    case Form::bgzfWithoutEnd: appendPieces(file, text, bgzfBlock, true); break;
  }
  return file;
}

// A BGZF file that ends right after a block holding data lacks its end-of-file block: it is cut
// short, though every member in it is whole. (An empty block is an end-of-file block.)
bool endsAfterADataBlock(const Stored& file, std::size_t size) {
  for (const auto& [end, holdsData] : file.blockEnds)
    if (end == size) return holdsData;
  return false;
}

struct Reference {
  bool gzipData = false;  // whole gzip members, as zlib's reader sees them
  std::string text;
};

// What zlib's own gzip file reader makes of a file, as an independent decompression.
Reference referenceDecompression(const std::filesystem::path& path) {
  Reference reference;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return reference;
  char buffer[65536];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) reference.text.append(buffer, static_cast<std::size_t>(got));
  int error = Z_OK;
  gzerror(file, &error);
  reference.gzipData = got == 0 && error == Z_OK && gzdirect(file) == 0;
  if (gzclose_r(file) != Z_OK) reference.gzipData = false;
  return reference;
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The pairs of the two copies, read one by one as the sequential reader reads them, through
// both matchers.
void matchCopies(const std::vector<std::string>& copies, fuzz::MatcherAgreement& matchers) {
  LineReader read1;
  LineReader read2;
  if (!read1.open(copies[0]) || !read2.open(copies[1])) __builtin_trap();  // a copy made but unreadable
  test::SequentialPairReader reader(read1, copies[0], read2, copies[1]);
  ReadPairSlot slot;
  std::string message;
  for (;;) {
    const test::SequentialPairReader::Result result = reader.readPair(slot, message);
    if (result == test::SequentialPairReader::Result::endOfInput) return;
    if (result == test::SequentialPairReader::Result::failure) {
      if (message.empty()) __builtin_trap();
      return;
    }
    if (slot.r1Seq.empty() || slot.r2Seq.empty()) continue;  // read but not scanned
    reverseComplementSeq(slot.r2Seq);
    reverseQual(slot.r2Qual);
    matchers.matchPair({slot.r1Seq, slot.r1Qual, slot.r2Seq, slot.r2Qual});
  }
}

// The scan itself, its workers reading the pairs from the chunks its reader cuts, gives what
// the sequential reader gives: messages, counts and the unassigned-reads file.
void scanCopies(const std::vector<std::string>& copies, const MutDomainList& domains) {
  static platform::WorkerPool workers(3);
  test::ScanFixture scan(domains, workers);
  scan.writeInputs(test::readFile(copies[0]), test::readFile(copies[1]));
  const test::SequentialScan expected =
      test::sequentialScan(scan.read1Path().string(), scan.read2Path().string(), domains);
  if (scan.scan() != expected.succeeded || scan.feedback.messages() != expected.messages) __builtin_trap();
  if (scan.record().totalNumberOfReads != expected.totalNumberOfReads ||
      scan.record().readsFailedToBeMapped != expected.readsFailedToBeMapped)
    __builtin_trap();
  std::vector<std::int64_t> matches;
  for (const MutDomainPtr& domain : scan.record().mutDomains)
    for (const MutationPtr& entry : domain->mutationMutAr) matches.push_back(entry->match);
  if (matches != expected.matches || test::readFile(scan.unassignedPath()) != expected.unassignedText) __builtin_trap();
}

const MutDomainList& catalogue() {
  static const MutDomainList domains = [] {
    MutDomainList read;
    std::string message;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!setUpMutDomainsMutAr(defaultCataloguePath(self.parent_path()), read, message)) __builtin_trap();
    return read;
  }();
  return domains;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const test::TempDir folder("tavlo-fuzz-fastq");
  if (size < 6) return 0;
  const Form forms[2] = {static_cast<Form>(data[0] % kForms), static_cast<Form>(data[1] % kForms)};
  const std::size_t mostBytesPerRead = kReadSizes[data[2] % kReadSizes.size()];
  const std::uint8_t damage = data[3];
  const std::size_t read1Length = data[4] | std::size_t{data[5]} << 8;
  const std::string_view content(reinterpret_cast<const char*>(data) + 6, size - 6);
  const bool sameTexts = read1Length == 0xffff;
  const std::string_view texts[2] = {sameTexts ? content : content.substr(0, read1Length),
                                     sameTexts ? content : content.substr(std::min(read1Length, content.size()))};

  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry, ignored);
  std::vector<std::string> names;
  Stored files[2];
  for (int i = 0; i < 2; ++i) {
    names.push_back(std::string(i == 0 ? "F_S1_L001_R1_001.fastq" : "F_S1_L001_R2_001.fastq") +
                    (forms[i] == Form::plain ? "" : ".gz"));
    files[i] = stored(texts[i], forms[i]);
  }
  // The damage: bit 6 picks the file, bit 7 cutting it short or flipping a byte, the low
  // six bits the place (in 64ths of the file).
  bool damaged[2] = {false, false};
  bool flipped[2] = {false, false};
  if (damage != 0) {
    const int which = (damage >> 6) & 1;
    std::string& file = files[which].bytes;
    const std::size_t at = file.size() * (damage & 0x3f) / 64;
    if (damage & 0x80) {
      file.resize(at);
    } else if (!file.empty()) {
      file[std::min(at, file.size() - 1)] ^= 0x20;
      flipped[which] = true;
    }
    damaged[which] = true;
  }
  for (int i = 0; i < 2; ++i) test::writeFile(folder / names[i], files[i].bytes);
  const std::set<std::string> inputs = namesIn(folder.path());

  // The copies as the document makes them, beside the inputs.
  g_mostBytesPerRead = mostBytesPerRead;
  std::vector<std::string> copies;
  std::string message;
  bool prepared = false;
  {
    PatientCopies patientCopies(folder.path().string(), folder.path().string(), {names[0]}, {names[1]}, {});
    prepared = patientCopies.wait(message);
    copies = patientCopies.copyPaths();
  }
  g_mostBytesPerRead = 0;

  bool mustBeAccepted = true;
  for (int i = 0; i < 2; ++i) {
    if (forms[i] == Form::plain) continue;
    const Reference reference = referenceDecompression(folder / names[i]);
    const bool sound = !damaged[i] && forms[i] != Form::bytesAsCompressed &&
                       !endsAfterADataBlock(files[i], files[i].bytes.size());
    if (sound && (!reference.gzipData || reference.text != texts[i])) __builtin_trap();  // the fixture itself
    if (!sound) mustBeAccepted = false;
    if (prepared && !reference.gzipData) __builtin_trap();  // accepted what is no sound gzip data
    if (prepared && !flipped[i] && endsAfterADataBlock(files[i], files[i].bytes.size())) __builtin_trap();
    if (prepared && test::readFile(copies[i]) != reference.text) __builtin_trap();
  }
  if (mustBeAccepted && !prepared) __builtin_trap();
  if (!prepared) {
    if (message.empty() || namesIn(folder.path()) != inputs) __builtin_trap();  // a copy or temporary file left
    return 0;
  }
  for (int i = 0; i < 2; ++i)
    if (forms[i] == Form::plain && test::readFile(copies[i]) != files[i].bytes) __builtin_trap();
  std::set<std::string> expected = inputs;
  for (const std::string& copy : copies) expected.insert(std::filesystem::path(copy).filename().string());
  if (namesIn(folder.path()) != expected) __builtin_trap();

  static fuzz::MatcherAgreement matchers(catalogue());
  g_mostBytesPerRead = mostBytesPerRead;
  matchCopies(copies, matchers);
  scanCopies(copies, catalogue());
  g_mostBytesPerRead = 0;
  return 0;
}
