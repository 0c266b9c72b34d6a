/*
 * Compresses FASTQ text piece by piece and joins the pieces on disk behind one gzip header and
 * trailer. packChunk uses no writer state, so threads can pack in parallel, while write folds each
 * piece's CRC and length into running totals that finish puts in the trailer. The calls must come
 * in the order open, write for each chunk, finish; a writer destroyed earlier deletes its partial
 * file.
 */
#include "FastqFileWriter.h"

#include <zlib.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tavlo::demo {

namespace {

constexpr int kCompressionLevel = 1;  // fast; FASTQ text still shrinks about threefold
// ID1 ID2, deflate, no flags, time 0, "fastest" extra flag, Unix: the same bytes everywhere.
constexpr unsigned char kGzipHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 4, 3};

std::string reasonOf(int error) { return std::error_code(error, std::generic_category()).message(); }

// Raw deflate of `text`: ended by a sync flush (more pieces follow) or as the final block.
std::string deflatePiece(std::string_view text, bool final) {
  z_stream stream{};
  // Negative window bits give raw deflate without a zlib header or trailer, which is what lets
  // separately made pieces stand one after another in a single stream.
  deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  out.reserve(text.size() / 2);
  unsigned char buffer[1 << 16];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());  // chunks are a few MB, far below 4 GiB
  // A completely filled buffer may mean that output is still pending, so deflate is called again
  // with the same flush mode until it leaves room.
  do {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    deflate(&stream, final ? Z_FINISH : Z_SYNC_FLUSH);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
  } while (stream.avail_out == 0);
  deflateEnd(&stream);
  return out;
}

void appendLittleEndian32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

PackedChunk packChunk(std::string_view text, bool gzip) {
  PackedChunk chunk;
  chunk.length = text.size();
  if (!gzip) {
    chunk.bytes.assign(text);
    return chunk;
  }
  chunk.bytes = deflatePiece(text, false);
  // The CRC covers the uncompressed text, as the gzip trailer requires.
  chunk.crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  return chunk;
}

FastqFileWriter::~FastqFileWriter() { discard(); }

bool FastqFileWriter::open(const std::filesystem::path& path, bool gzip, std::string& message) {
  m_path = path;
  m_partialPath = path.parent_path() / ("." + path.filename().string() + ".partial");
  m_gzip = gzip;
  m_file = std::fopen(m_partialPath.c_str(), "wb");
  if (!m_file) {
    message = "Cannot create " + m_partialPath.string() + ": " + reasonOf(errno) + ".";
    return false;
  }
  return !gzip || put(std::string_view(reinterpret_cast<const char*>(kGzipHeader), sizeof kGzipHeader), message);
}

bool FastqFileWriter::put(std::string_view bytes, std::string& message) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size()) return true;
  message = "Cannot write " + m_partialPath.string() + ": " + reasonOf(errno) + ".";
  return false;
}

bool FastqFileWriter::write(const PackedChunk& chunk, std::string& message) {
  // Yields the CRC of all text so far from the two CRCs and the new length, without the text
  // itself; chunks must therefore arrive in file order.
  m_crc = static_cast<std::uint32_t>(crc32_combine(m_crc, chunk.crc, static_cast<z_off_t>(chunk.length)));
  m_length += chunk.length;
  return put(chunk.bytes, message);
}

bool FastqFileWriter::finish(std::string& message) {
  if (m_gzip) {
    std::string end = deflatePiece({}, true);  // an empty final block closes the stream
    appendLittleEndian32(end, m_crc);
    appendLittleEndian32(end, m_length);  // the length modulo 2^32, as gzip keeps it
    if (!put(end, message)) return false;
  }
  // fclose releases the stream even when it fails, so the member is cleared first and discard()
  // cannot close it twice. Buffered bytes may fail to be written only here, hence the check before
  // the rename.
  std::FILE* file = std::exchange(m_file, nullptr);
  if (std::fclose(file) != 0) {
    message = "Cannot write " + m_partialPath.string() + ": " + reasonOf(errno) + ".";
    return false;
  }
  std::error_code error;
  std::filesystem::rename(m_partialPath, m_path, error);
  if (error) {
    message = "Cannot rename " + m_partialPath.string() + " to " + m_path.string() + ": " + error.message() + ".";
    return false;
  }
  m_partialPath.clear();  // it is the finished file now
  return true;
}

// After a successful finish both the handle and the partial path are empty, and this does nothing.
void FastqFileWriter::discard() {
  if (m_file) std::fclose(std::exchange(m_file, nullptr));
  std::error_code ignored;
  if (!m_partialPath.empty()) std::filesystem::remove(m_partialPath, ignored);
}

}  // namespace tavlo::demo
