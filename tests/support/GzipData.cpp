/*
 * Makes gzip members and FASTQ-like text in memory for tests, with no state kept between calls.
 */
#include "support/GzipData.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace tavlo::test {

std::string gzipMember(const std::string& bytes, bool bgzfExtra) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  unsigned char extra[] = {'B', 'C', 2, 0, 0, 0};
  gz_header header{};
  if (bgzfExtra) {
    header.extra = extra;
    header.extra_len = sizeof extra;
    deflateSetHeader(&stream, &header);
  }
  // The whole member is written by one deflate() call, so the buffer must hold all of it; the
  // bound is asked for after the header is set.
  std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  // BGZF's block size, the member's length less one, where it fits in its 16 bits.
  if (bgzfExtra && out.size() <= 0x10000) {
    // The size follows the 10-byte header, two bytes of extra length and four of subfield id and
    // length, low byte first.
    out[16] = static_cast<char>((out.size() - 1) & 0xff);
    out[17] = static_cast<char>((out.size() - 1) >> 8);
  }
  return out;
}

std::string sampleText(std::size_t size, unsigned seed) {
  std::string text;
  unsigned state = seed;
  // Whole records are added, so the text can run past `size`.
  while (text.size() < size) {
    text += "@read" + std::to_string(text.size()) + "\n";
    for (int i = 0; i < 100; ++i) {
      state = state * 1103515245u + 12345u;
      text += "ACGT"[(state >> 16) & 3u];
    }
    text += "\n+\n" + std::string(100, 'I') + "\n";
  }
  return text;
}

}  // namespace tavlo::test
