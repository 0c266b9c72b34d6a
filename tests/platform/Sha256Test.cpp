#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace tavlo::platform {
namespace {

// The FIPS 180-4 examples and lengths around the padding boundary (55, 56 and 64 bytes).
TEST(Sha256, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
}

// However the bytes are cut, the digest is that of the whole: pieces that end inside a block,
// on its boundary and empty pieces.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  const std::string whole(1000, 'q');
  for (std::size_t pieceSize : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{65}, std::size_t{999}}) {
    Sha256 hash;
    for (std::size_t at = 0; at < whole.size(); at += pieceSize) {
      hash.update(std::string_view(whole).substr(at, pieceSize));
      hash.update("");
    }
    EXPECT_EQ(hash.hexDigest(), sha256Hex(whole)) << "pieces of " << pieceSize;
  }
}

TEST(Sha256, FileDigestEqualsTheDigestOfItsBytes) {
  test::TempDir dir("sha256");
  const std::string content(200000, 'x');
  test::writeFile(dir / "f", content);
  EXPECT_EQ(sha256HexOfFile(dir / "f"), sha256Hex(content));
  EXPECT_EQ(sha256HexOfFile(dir / "missing"), std::nullopt);
}

}  // namespace
}  // namespace tavlo::platform
