#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlo::demo {

// A stretch of FASTQ records ready to be written: the text itself, or for a gzip file a
// piece of one deflate stream (ending on a byte boundary, not final) with the CRC and
// length of its text. Chunks are packed on worker threads independently of each other and
// written in order, which gives one ordinary gzip member whatever the number of threads.
struct PackedChunk {
  std::string bytes;
  std::uint32_t crc = 0;
  std::uint64_t length = 0;
};

PackedChunk packChunk(std::string_view text, bool gzip);

// Writes one FASTQ file, plain or gzip, from packed chunks in order. The gzip header holds
// no time stamp or name, so equal chunks give equal files. The data go to a hidden partial
// file that finish() renames into place, so no half-written input ever shows in a run.
class FastqFileWriter {
 public:
  FastqFileWriter() = default;
  ~FastqFileWriter();
  FastqFileWriter(const FastqFileWriter&) = delete;
  FastqFileWriter& operator=(const FastqFileWriter&) = delete;

  [[nodiscard]] bool open(const std::filesystem::path& path, bool gzip, std::string& message);
  [[nodiscard]] bool write(const PackedChunk& chunk, std::string& message);
  [[nodiscard]] bool finish(std::string& message);

 private:
  bool put(std::string_view bytes, std::string& message);
  void discard();

  std::filesystem::path m_path;
  std::filesystem::path m_partialPath;
  std::FILE* m_file = nullptr;
  bool m_gzip = false;
  std::uint32_t m_crc = 0;
  std::uint64_t m_length = 0;
};

}  // namespace tavlo::demo
