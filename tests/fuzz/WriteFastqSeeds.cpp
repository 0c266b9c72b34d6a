#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Writes seeds of the FASTQ pair fuzz target into SEED-FOLDER from FASTQ pairs (plain or
// gzip-compressed, read 1 then read 2): the first records of both files, small enough for the
// fuzzer, stored in each way the target knows, with whole and with few-byte reads; and the
// compressed files themselves as they lie, where they are small.

namespace {

constexpr std::size_t kMostTextBytes = 24 * 1024;  // two of them stay within the fuzzer's 64 KiB
constexpr std::size_t kMostRawBytes = 30 * 1024;

// The decompressed (or plain) content of a file; zlib's reader passes plain files through.
std::string contentOf(const std::string& path) {
  std::string text;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[65536];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  gzclose_r(file);
  return text;
}

std::string rawBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first whole four-line records that fit in the limit.
std::string firstRecords(const std::string& text) {
  std::size_t end = 0;
  for (std::size_t pos = 0, line = 0; pos < text.size() && pos <= kMostTextBytes; ++line) {
    const std::size_t lineEnd = text.find('\n', pos);
    if (lineEnd == std::string::npos) break;
    pos = lineEnd + 1;
    if (line % 4 == 3 && pos <= kMostTextBytes) end = pos;
  }
  return text.substr(0, end);
}

// Header bytes as the fuzz target reads them: forms of read 1 and read 2, read size, damage,
// then the length of the read-1 text.
std::string seed(std::uint8_t form1, std::uint8_t form2, std::uint8_t readSize, const std::string& read1,
                 const std::string& read2) {
  std::string bytes = {static_cast<char>(form1), static_cast<char>(form2), static_cast<char>(readSize), 0,
                       static_cast<char>(read1.size() & 0xff), static_cast<char>(read1.size() >> 8)};
  return bytes + read1 + read2;
}

bool write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER READ1 READ2 [READ1 READ2 ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  bool written = true;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string read1 = firstRecords(contentOf(argv[i]));
    const std::string read2 = firstRecords(contentOf(argv[i + 1]));
    const std::string name = std::filesystem::path(argv[i]).filename().string();
    // Forms: 0 plain, 1 one member, 2 several members, 3 BGZF, 4 BGZF without its end block,
    // 5 the bytes as the compressed file. Read sizes: 0 whole, 1 one byte, 2 two, 7 64 bytes.
    written = written && write(folder / (name + ".plain"), seed(0, 0, 0, read1, read2)) &&
              write(folder / (name + ".members"), seed(1, 2, 2, read1, read2)) &&
              write(folder / (name + ".bgzf"), seed(3, 0, 1, read1, read2)) &&
              write(folder / (name + ".bgzf-no-end"), seed(4, 3, 7, read1, read2));
    const std::string raw1 = rawBytesOf(argv[i]);
    const std::string raw2 = rawBytesOf(argv[i + 1]);
    if (name.ends_with(".gz") && raw1.size() <= kMostRawBytes && raw2.size() <= kMostRawBytes)
      written = written && write(folder / (name + ".raw"), seed(5, 5, 0, raw1, raw2));
  }
  if (!written) {
    std::fprintf(stderr, "the seeds could not be written to %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
