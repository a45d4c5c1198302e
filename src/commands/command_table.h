// The nine command names and the algorithm each one selects, in the fixed
// order that dispatch searches and the link installer follows.  This table is
// the one place the names are written: the build reads them from here.
#ifndef SUMBOX_COMMANDS_COMMAND_TABLE_H_
#define SUMBOX_COMMANDS_COMMAND_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sumbox {

enum class Algorithm : std::uint8_t {
  kMd5,
  kSha1,
  kSha256,
  kSha384,
  kSha512,
  kSha3_224,
  kSha3_256,
  kSha3_384,
  kSha3_512,
};

struct Command {
  std::string_view name;
  Algorithm algorithm;
  std::size_t digest_size;     // bytes; the hex text is twice as long
  const char* libcrypto_name;  // the algorithm's name in libcrypto's provider
};

inline constexpr std::array<Command, 9> kCommands = {{
    {"md5sum", Algorithm::kMd5, 16, "MD5"},
    {"sha1sum", Algorithm::kSha1, 20, "SHA1"},
    {"sha256sum", Algorithm::kSha256, 32, "SHA256"},
    {"sha384sum", Algorithm::kSha384, 48, "SHA384"},
    {"sha512sum", Algorithm::kSha512, 64, "SHA512"},
    {"sha3sum224", Algorithm::kSha3_224, 28, "SHA3-224"},
    {"sha3sum256", Algorithm::kSha3_256, 32, "SHA3-256"},
    {"sha3sum384", Algorithm::kSha3_384, 48, "SHA3-384"},
    {"sha3sum512", Algorithm::kSha3_512, 64, "SHA3-512"},
}};

// Each command sits at its algorithm's place, so an algorithm finds its
// command by position.
constexpr bool CommandsInAlgorithmOrder() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<std::size_t>(kCommands[i].algorithm) != i) return false;
  }
  return true;
}
static_assert(CommandsInAlgorithmOrder(), "kCommands must follow the order of Algorithm");
static_assert(kCommands.size() == static_cast<std::size_t>(Algorithm::kSha3_512) + 1,
              "every Algorithm must have its command");

constexpr const Command& CommandFor(Algorithm algorithm) {
  return kCommands.at(static_cast<std::size_t>(algorithm));
}

// The first command whose name equals `name` byte for byte (no case folding,
// no trimming, no prefix match), or null.
const Command* FindCommand(std::string_view name);

}  // namespace sumbox

#endif  // SUMBOX_COMMANDS_COMMAND_TABLE_H_
