#include "digesting/message_digest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/command_table.h"
#include "expected_output.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/hex.h"

namespace sumbox::test {
namespace {

const auto& kKnown = expected::kCommandDigests;

std::string Hex(std::string_view command_name, std::string_view data) {
  return Unwrapped(ComputeHexDigest(FindCommand(command_name)->algorithm, data));
}

TEST(DigestTest, PublishedValuesOfEmptyAndAbc) {
  for (const auto& known : kKnown) {
    EXPECT_EQ(Hex(known.command, ""), known.empty) << known.command;
    EXPECT_EQ(Hex(known.command, "abc"), known.abc) << known.command;
  }
}

TEST(DigestTest, IncrementalEqualsOneShotAndResetStartsOver) {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>(i * 7 + i / 13);
  for (const Command& command : kCommands) {
    Digest digest(command.algorithm);
    digest.Write("junk");
    digest.Reset();
    for (std::size_t at = 0; at < data.size(); at += 8191) digest.Write(data.substr(at, 8191));
    digest.Write("");
    const std::string hex = HexEncode(Unwrapped(digest.Finish()));
    EXPECT_EQ(hex, Unwrapped(ComputeHexDigest(command.algorithm, data))) << command.name;
    EXPECT_EQ(hex.size(), 2 * command.digest_size);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(DigestTest, CopyFromSnapshotsTheMessageSoFar) {
  Digest live(Algorithm::kSha256), snapshot(Algorithm::kSha256);
  live.Write("ab");
  snapshot.CopyFrom(live);
  live.Write("c");
  EXPECT_EQ(HexEncode(Unwrapped(live.Finish())), Hex("sha256sum", "abc"));
  EXPECT_EQ(HexEncode(Unwrapped(snapshot.Finish())), Hex("sha256sum", "ab"));
}

// libcrypto is set up without reading any configuration, whichever digest
// is used first.  The configuration here would leave only the null provider,
// in which no digest can be fetched.  Each case runs in a fresh process, in
// which libcrypto has not been used yet.
TEST(DigestDeathTest, NoConfigurationIsReadWhicheverDigestComesFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  dir.WriteFile("openssl.cnf",
                "openssl_conf = init\n[init]\nproviders = providers\n"
                "[providers]\nnull = null\n[null]\nactivate = 1\n");
  const std::string config = dir.Path("openssl.cnf");
  for (const char* first : {"sha256sum", "md5sum", "sha3sum256"}) {
    EXPECT_EXIT(
        {
          ::setenv("OPENSSL_CONF", config.c_str(), 1);
          const bool right = Hex(first, "abc") == expected::For(first).abc &&
                             Hex("sha3sum512", "abc") == expected::For("sha3sum512").abc;
          // The child ran the test from its start, with a directory of its
          // own that no destructor will remove.
          std::filesystem::remove_all(dir.path());
          std::_Exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << first << " first";
  }
}

}  // namespace
}  // namespace sumbox::test
