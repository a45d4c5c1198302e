#include "core/digest.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/sha.h>

#include <array>
#include <new>
#include <string>

namespace {

#ifndef OPENSSL_NO_DEPRECATED_3_0
// The first fetch from libcrypto's default provider builds a method for every
// digest the provider has, which costs as much as the rest of a short run.
// MD5, SHA-1 and SHA-2 also have direct functions running the same assembly;
// wrapped as an EVP method of our own they need no provider at all.  SHA-3
// has no direct interface, so it is fetched.  The direct functions are
// deprecated, not gone.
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

  static const EVP_MD* Make(int nid, int block_size, int digest_size) {
    EVP_MD* md = EVP_MD_meth_new(nid, NID_undef);
    if (md == nullptr || EVP_MD_meth_set_input_blocksize(md, block_size) != 1 ||
        EVP_MD_meth_set_result_size(md, digest_size) != 1 ||
        EVP_MD_meth_set_app_datasize(md, static_cast<int>(sizeof(State))) != 1 ||
        EVP_MD_meth_set_init(md, DoInit) != 1 || EVP_MD_meth_set_update(md, DoUpdate) != 1 ||
        EVP_MD_meth_set_final(md, DoFinal) != 1) {
      throw std::bad_alloc();  // they fail only when memory runs out
    }
    return md;
  }
};

using Md5 = Direct<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>;
using Sha1 = Direct<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>;
using Sha256 = Direct<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>;
using Sha384 = Direct<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>;
using Sha512 = Direct<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>;

#pragma GCC diagnostic pop
#endif

// After a failure of libcrypto: out of memory, or a library so broken that
// no result could be trusted.
[[noreturn]] void CryptoFailed() {
  const unsigned long error = ERR_peek_last_error();
  if (ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE) throw std::bad_alloc();
  char reason[256];
  ERR_error_string_n(error, reason, sizeof reason);
  throw CryptoError(std::string("libcrypto cannot compute digests: ") + reason);
}

// The method from libcrypto's default provider, where every algorithm is.
const EVP_MD* Fetch(const char* name) {
  const EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) CryptoFailed();
  return md;
}

const EVP_MD* LoadMethod(Algorithm algorithm) {
  // Before anything else of libcrypto's: otherwise its first use initialises
  // it the default way, configuration file and all.
  InitCrypto();
#ifndef OPENSSL_NO_DEPRECATED_3_0
  switch (algorithm) {
    case Algorithm::kMd5:
      return Md5::Make(NID_md5, MD5_CBLOCK, MD5_DIGEST_LENGTH);
    case Algorithm::kSha1:
      return Sha1::Make(NID_sha1, SHA_CBLOCK, SHA_DIGEST_LENGTH);
    case Algorithm::kSha256:
      return Sha256::Make(NID_sha256, SHA256_CBLOCK, SHA256_DIGEST_LENGTH);
    case Algorithm::kSha384:
      return Sha384::Make(NID_sha384, SHA512_CBLOCK, SHA384_DIGEST_LENGTH);
    case Algorithm::kSha512:
      return Sha512::Make(NID_sha512, SHA512_CBLOCK, SHA512_DIGEST_LENGTH);
    default:
      break;  // SHA-3 has no direct functions
  }
#endif
  return Fetch(CommandFor(algorithm).libcrypto_name);
}

// Made or fetched once, when first used: a run uses a single algorithm and
// should not pay for the others.  Left to the process's end on purpose.
const EVP_MD* Method(Algorithm algorithm) {
  static std::array<const EVP_MD*, kCommands.size()> methods = {};
  const EVP_MD*& method = methods.at(static_cast<std::size_t>(algorithm));
  if (method == nullptr) method = LoadMethod(algorithm);
  return method;
}

// libcrypto's digest calls fail only when it cannot allocate memory.
void Check(int ok) {
  if (ok != 1) throw std::bad_alloc();
}

}  // namespace

void InitCrypto() {
  static const bool initialised = [] {
    // No clean-up at exit either: it would only free what the process's end
    // frees anyway, at a noticeable share of a short run.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                   OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT,
                               nullptr) == 1;
  }();
  if (!initialised) CryptoFailed();
}

Digest::Digest(Algorithm algorithm) : algorithm_(algorithm), ctx_(EVP_MD_CTX_new()) {
  const EVP_MD* md = Method(algorithm);
  if (ctx_ == nullptr) throw std::bad_alloc();
  Check(EVP_DigestInit_ex2(ctx_, md, nullptr));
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

std::string ComputeHexDigest(Algorithm algorithm, std::string_view data) {
  Digest digest(algorithm);
  digest.Write(data);
  return HexEncode(digest.Sum());
}
