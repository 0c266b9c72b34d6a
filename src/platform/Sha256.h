#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace tavlo::platform {

// SHA-256 (FIPS 180-4), fed in pieces; computed by libcrypto.
class Sha256 {
 public:
  Sha256();
  void update(std::string_view bytes);
  // The digest as 64 lower-case hexadecimal digits; the object is spent afterwards.
  std::string hexDigest();

 private:
  struct ContextDeleter {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, ContextDeleter> m_context;
};

std::string sha256Hex(std::string_view bytes);
// The digest of a file's content; nothing when it cannot be read.
std::optional<std::string> sha256HexOfFile(const std::filesystem::path& path);

}  // namespace tavlo::platform
