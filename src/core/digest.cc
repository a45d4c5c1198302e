#include "core/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>

#include "core/command_table.h"

namespace {

// libcrypto's names for the algorithms, in CommandNames order.
constexpr std::array<const char*, CommandNames.size()> kAlgorithmNames = {
    "MD5", "SHA1", "SHA256", "SHA384", "SHA512", "SHA3-224", "SHA3-256", "SHA3-384", "SHA3-512",
};

// Fetched lazily, once each: a run uses a single algorithm and should not pay
// for the others.  Left to the process's end on purpose.
std::array<EVP_MD*, CommandNames.size()> g_fetched = {};

const EVP_MD* FetchAlgorithm(std::size_t position) {
  if (g_fetched[position] == nullptr) {
    InitCrypto();
    g_fetched[position] = EVP_MD_fetch(nullptr, kAlgorithmNames[position], nullptr);
    // Every algorithm is in libcrypto's default provider; without it no
    // result can be trusted.
    if (g_fetched[position] == nullptr) std::abort();
  }
  return g_fetched[position];
}

void Check(int ok) {
  if (ok != 1) std::abort();  // only on allocation failure inside libcrypto
}

}  // namespace

void InitCrypto() {
  static const bool initialised = [] {
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                   OPENSSL_INIT_NO_ADD_ALL_DIGESTS,
                               nullptr) == 1;
  }();
  if (!initialised) std::abort();
}

Digest::Digest(std::size_t position) : ctx_(EVP_MD_CTX_new()) {
  const EVP_MD* md = FetchAlgorithm(position);
  if (ctx_ == nullptr) std::abort();
  Check(EVP_DigestInit_ex2(ctx_, md, nullptr));
  size_ = static_cast<std::size_t>(EVP_MD_get_size(md));
}

Digest::~Digest() { EVP_MD_CTX_free(ctx_); }

void Digest::Write(const void* data, std::size_t size) {
  Check(EVP_DigestUpdate(ctx_, data, size));
}

std::string Digest::Sum() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  Check(EVP_DigestFinal_ex(ctx_, out, &len));
  return std::string(reinterpret_cast<const char*>(out), len);
}

void Digest::Reset() { Check(EVP_DigestInit_ex2(ctx_, nullptr, nullptr)); }

void Digest::CopyFrom(const Digest& other) { Check(EVP_MD_CTX_copy_ex(ctx_, other.ctx_)); }

std::string HexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    hex[2 * i] = kDigits[byte >> 4];
    hex[2 * i + 1] = kDigits[byte & 0x0f];
  }
  return hex;
}

std::string StrHash(std::string_view command_name, std::string_view data) {
  auto position = FindCommand(command_name);
  if (!position) std::abort();  // callers pass only names from CommandNames
  Digest digest(*position);
  digest.Write(data);
  return HexEncode(digest.Sum());
}
