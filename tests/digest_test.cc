/*
 * Checks the command table's lookup and each algorithm's digests of "" and "abc" against the
 * published values. It then checks that chunked writes after Reset equal a one-shot digest, that
 * CopyFrom snapshots a partial message, and how HexEncode formats bytes.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

#include <string>

#include "core/command_table.h"

namespace {

// Published digests of "" and "abc", in the command table's order.
const struct {
  const char* name;
  const char* empty;
  const char* abc;
} kKnown[] = {
    {"md5sum", "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72"},
    {"sha1sum", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256sum", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha384sum",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "95b",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c82"
     "5a7"},
    {"sha512sum",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877ee"
     "c2f"
     "63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
     "bbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha3sum224", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
     "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
    {"sha3sum256", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {"sha3sum384",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f"
     "004",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376"
     "d25"},
    {"sha3sum512",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac"
     "558"
     "f500199d95b6d3e301758586281dcd26",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e39"
     "340"
     "57340b4cf408d5a56592f8274eec53f0"},
};

// The name must be one that FindCommand knows, because its result is dereferenced without a check.
std::string Hex(std::string_view command_name, std::string_view data) {
  return ComputeHexDigest(FindCommand(command_name)->algorithm, data);
}

TEST(CommandTableTest, FindsEachNameAtItsOwnPositionAndNothingElse) {
  // The sizes must match first, because the loop below pairs the two tables row by row by
  // position.
  ASSERT_EQ(std::size(kKnown), kCommands.size());
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    EXPECT_EQ(kCommands[i].name, kKnown[i].name);
    EXPECT_EQ(FindCommand(kCommands[i].name), &kCommands[i]);
    // A hex digest has two characters per byte, so the length of the known "abc" value fixes
    // digest_size; for sha256sum, 64 characters means 32 bytes.
    EXPECT_EQ(2 * kCommands[i].digest_size, std::string_view(kKnown[i].abc).size());
  }
  // Only exact matches count: a different case, a trailing space, a prefix, the empty string and
  // names outside the table all fail.
  for (const char* other : {"MD5SUM", "md5sum ", "md5", "", "sha3sum", "sha224sum"}) {
    EXPECT_FALSE(FindCommand(other)) << other;
  }
  // A 7-byte view ending in a NUL must not match, so the lookup has to compare the whole view and
  // not stop at the NUL as a C string would.
  EXPECT_FALSE(FindCommand(std::string_view("md5sum\0", 7)));
}

TEST(DigestTest, PublishedValuesOfEmptyAndAbc) {
  for (const auto& known : kKnown) {
    EXPECT_EQ(Hex(known.name, ""), known.empty) << known.name;
    EXPECT_EQ(Hex(known.name, "abc"), known.abc) << known.name;
  }
}

TEST(DigestTest, IncrementalEqualsOneShotAndResetStartsOver) {
  std::string data;
  // The char conversion wraps, which gives 20000 bytes that cover many different values.
  for (int i = 0; i < 20000; ++i) data += static_cast<char>(i * 7 + i / 13);
  for (const Command& command : kCommands) {
    Digest digest(command.algorithm);
    digest.Write("junk");
    // Reset must discard "junk", or the digest below would differ from the one-shot digest of data
    // alone.
    digest.Reset();
    // Chunks of 8191 bytes; the third has only 3618 bytes left, and substr stops at the end of the
    // data.
    for (std::size_t at = 0; at < data.size(); at += 8191) digest.Write(data.substr(at, 8191));
    // An empty write must leave the state unchanged.
    digest.Write("");
    const std::string hex = HexEncode(digest.Sum());
    EXPECT_EQ(hex, ComputeHexDigest(command.algorithm, data)) << command.name;
    EXPECT_EQ(hex.size(), 2 * command.digest_size);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(DigestTest, CopyFromSnapshotsTheMessageSoFar) {
  Digest live(Algorithm::kSha256), snapshot(Algorithm::kSha256);
  live.Write("ab");
  // The snapshot holds the state after "ab"; later writes to live must not reach it.
  snapshot.CopyFrom(live);
  live.Write("c");
  EXPECT_EQ(HexEncode(live.Sum()), Hex("sha256sum", "abc"));
  EXPECT_EQ(HexEncode(snapshot.Sum()), Hex("sha256sum", "ab"));
}

TEST(HexEncodeTest, LowercaseHighNibbleFirst) {
  // The length is given explicitly because the leading zero byte would end a C string; each byte
  // becomes two lowercase digits, high nibble first, so 0x0f gives "0f".
  EXPECT_EQ(HexEncode(std::string("\x00\x0f\xf0\xab\xff", 5)), "000ff0abff");
  EXPECT_EQ(HexEncode(""), "");
}

}  // namespace
