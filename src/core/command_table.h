// The nine command names, in the fixed order that dispatch searches and the
// link installer follows.
#ifndef SUMBOX_CORE_COMMAND_TABLE_H_
#define SUMBOX_CORE_COMMAND_TABLE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr std::array<std::string_view, 9> CommandNames = {
    "md5sum",     "sha1sum",    "sha256sum",  "sha384sum",  "sha512sum",
    "sha3sum224", "sha3sum256", "sha3sum384", "sha3sum512",
};

// The position of the first entry equal to `name` byte for byte (no case
// folding, no trimming, no prefix match), or nothing.
std::optional<std::size_t> FindCommand(std::string_view name);

#endif  // SUMBOX_CORE_COMMAND_TABLE_H_
