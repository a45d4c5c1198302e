#include "core/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/sha.h>

#include <array>
#include <cstdlib>

#include "core/command_table.h"

namespace {

// libcrypto's names for the algorithms, in CommandNames order.
constexpr std::array<const char*, CommandNames.size()> kAlgorithmNames = {
    "MD5", "SHA1", "SHA256", "SHA384", "SHA512", "SHA3-224", "SHA3-256", "SHA3-384", "SHA3-512",
};

#ifndef OPENSSL_NO_DEPRECATED_3_0
// The first fetch from libcrypto's default provider builds a method for every
// digest the provider has: about 700,000 instructions and a few dozen page
// faults, as much as the rest of a short run.  MD5, SHA-1 and SHA-2 also have
// direct functions running the same assembly; wrapped as an EVP method of our
// own they need no provider at all.  SHA-3 has no direct interface, so it is
// fetched.  The direct functions are deprecated, not gone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

template <typename State, int (*Init)(State*), int (*Update)(State*, const void*, size_t),
          int (*Final)(unsigned char*, State*)>
struct Direct {
  static State* Of(EVP_MD_CTX* ctx) { return static_cast<State*>(EVP_MD_CTX_get0_md_data(ctx)); }
  static int DoInit(EVP_MD_CTX* ctx) { return Init(Of(ctx)); }
  static int DoUpdate(EVP_MD_CTX* ctx, const void* data, size_t size) {
    return Update(Of(ctx), data, size);
  }
  static int DoFinal(EVP_MD_CTX* ctx, unsigned char* out) { return Final(out, Of(ctx)); }

  static EVP_MD* Make(int nid, int block_size, int digest_size) {
    EVP_MD* md = EVP_MD_meth_new(nid, NID_undef);
    if (md == nullptr || EVP_MD_meth_set_input_blocksize(md, block_size) != 1 ||
        EVP_MD_meth_set_result_size(md, digest_size) != 1 ||
        EVP_MD_meth_set_app_datasize(md, static_cast<int>(sizeof(State))) != 1 ||
        EVP_MD_meth_set_init(md, DoInit) != 1 || EVP_MD_meth_set_update(md, DoUpdate) != 1 ||
        EVP_MD_meth_set_final(md, DoFinal) != 1) {
      std::abort();
    }
    return md;
  }
};

static_assert(CommandNames[0] == "md5sum" && CommandNames[1] == "sha1sum" &&
              CommandNames[2] == "sha256sum" && CommandNames[3] == "sha384sum" &&
              CommandNames[4] == "sha512sum");

// The method for `position`, or null when the algorithm has no direct functions.
EVP_MD* MakeDirect(std::size_t position) {
  switch (position) {
    case 0:
      return Direct<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>::Make(NID_md5, MD5_CBLOCK,
                                                                    MD5_DIGEST_LENGTH);
    case 1:
      return Direct<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>::Make(NID_sha1, SHA_CBLOCK,
                                                                       SHA_DIGEST_LENGTH);
    case 2:
      return Direct<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>::Make(
          NID_sha256, SHA256_CBLOCK, SHA256_DIGEST_LENGTH);
    case 3:
      return Direct<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>::Make(
          NID_sha384, SHA512_CBLOCK, SHA384_DIGEST_LENGTH);
    case 4:
      return Direct<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>::Make(
          NID_sha512, SHA512_CBLOCK, SHA512_DIGEST_LENGTH);
    default:
      return nullptr;
  }
}

#pragma GCC diagnostic pop
#else
EVP_MD* MakeDirect(std::size_t) { return nullptr; }
#endif

// Made or fetched lazily, once each: a run uses a single algorithm and should
// not pay for the others.  Left to the process's end on purpose.
std::array<EVP_MD*, CommandNames.size()> g_methods = {};

const EVP_MD* FetchAlgorithm(std::size_t position) {
  if (g_methods[position] == nullptr) {
    InitCrypto();
    g_methods[position] = MakeDirect(position);
    if (g_methods[position] == nullptr) {
      g_methods[position] = EVP_MD_fetch(nullptr, kAlgorithmNames[position], nullptr);
    }
    // Every algorithm is in libcrypto's default provider; without it no
    // result can be trusted.
    if (g_methods[position] == nullptr) std::abort();
  }
  return g_methods[position];
}

void Check(int ok) {
  if (ok != 1) std::abort();  // only on allocation failure inside libcrypto
}

}  // namespace

void InitCrypto() {
  static const bool initialised = [] {
    // No clean-up at exit either: freeing what the process's end frees anyway
    // took a seventh of a short run.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                   OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT,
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
