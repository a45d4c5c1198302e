// Helpers shared by the fuzz targets.
#ifndef SUMBOX_TESTS_FUZZ_FUZZ_UTIL_H_
#define SUMBOX_TESTS_FUZZ_FUZZ_UTIL_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace sumbox::fuzz {

// A broken invariant: say which one and abort, so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::sumbox::fuzz::Fail(#condition, __FILE__, __LINE__))
#define FUZZ_FAIL(what) ::sumbox::fuzz::Fail(what, __FILE__, __LINE__)

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Hands `act` each piece of `text` between NUL bytes in turn; no pieces for
// empty text, so every list of pieces, the empty one included, has an input.
template <typename Act>
void ForEachPieceAtNul(std::string_view text, const Act& act) {
  if (text.empty()) return;
  for (;;) {
    const std::size_t nul = text.find('\0');
    act(text.substr(0, nul));
    if (nul == std::string_view::npos) return;
    text.remove_prefix(nul + 1);
  }
}

// The pieces of `text` between NUL bytes, as ForEachPieceAtNul() hands them.
inline std::vector<std::string> SplitAtNul(std::string_view text) {
  std::vector<std::string> pieces;
  ForEachPieceAtNul(text, [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// written apart from the code under test.  Returns the length of the
// well-formed sequence at the start of `text` and its code point, or 0.
inline std::size_t DecodeStrict(std::string_view text, char32_t* code_point) {
  if (text.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  std::size_t length;
  char32_t value;
  char32_t min;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b(i) & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

inline void AppendUtf8(std::string* out, char32_t cp) {
  const auto put = [&](char32_t v) { out->push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6)), put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12)), put(0x80 | ((cp >> 6) & 0x3F)), put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18)), put(0x80 | ((cp >> 12) & 0x3F)), put(0x80 | ((cp >> 6) & 0x3F)),
        put(0x80 | (cp & 0x3F));
  }
}

}  // namespace sumbox::fuzz

#endif  // SUMBOX_TESTS_FUZZ_FUZZ_UTIL_H_
