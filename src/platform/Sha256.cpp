/*
 * Feeds bytes to a libcrypto digest context that the constructor starts, update() extends and
 * hexDigest() finishes, once; both helpers run that sequence, the file one in blocks of 65536
 * bytes.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>

#include <fstream>
#include <new>
#include <vector>

namespace tavlo::platform {

namespace {

// With the built-in SHA-256 these calls fail only when libcrypto cannot allocate, which the
// program treats like any other allocation failure.
void requireLibcrypto(int result) {
  if (result != 1) throw std::bad_alloc();
}

}  // namespace

void Sha256::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
  if (!m_context) throw std::bad_alloc();
  requireLibcrypto(EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr));
}

void Sha256::update(std::string_view bytes) {
  requireLibcrypto(EVP_DigestUpdate(m_context.get(), bytes.data(), bytes.size()));
}

std::string Sha256::hexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  requireLibcrypto(EVP_DigestFinal_ex(m_context.get(), digest, &length));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0x0f gives "0f" and keeps its leading zero.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xf];
  }
  return hex;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hexDigest();
}

std::optional<std::string> sha256HexOfFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  Sha256 hash;
  std::vector<char> buffer(1 << 16);
  // A short last block fails the read yet still delivers bytes, hence gcount(): 70000 bytes come
  // as 65536, then 4464, then 0, which ends the loop.
  while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0) {
    hash.update(std::string_view(buffer.data(), static_cast<std::size_t>(file.gcount())));
  }
  // Reaching the end sets failbit too, so only badbit tells a read error from a normal finish.
  if (file.bad()) return std::nullopt;
  return hash.hexDigest();
}

}  // namespace tavlo::platform
