#include "digesting/message_digest.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/objects.h>
#include <openssl/sha.h>

#include <array>
#include <cstdlib>
#include <string>

namespace sumbox {
namespace {

// libcrypto's digest methods come in two kinds, freed by two functions.
struct FreeMethod {
  bool fetched = false;
  void operator()(EVP_MD* md) const {
    if (fetched) {
      EVP_MD_free(md);
      return;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EVP_MD_meth_free(md);  // made of direct functions, below
#pragma GCC diagnostic pop
  }
};
using Method = std::unique_ptr<EVP_MD, FreeMethod>;

Status OutOfMemory() { return Status::Failure("out of memory"); }

// libcrypto's allocations, and whether one of them has failed.
CryptoAllocator g_allocator = {std::malloc, std::realloc};
bool g_allocation_failed = false;

void* Allocate(std::size_t size, const char* /*file*/, int /*line*/) {
  void* block = g_allocator.allocate(size);
  if (block == nullptr && size != 0) g_allocation_failed = true;
  return block;
}
void* Reallocate(void* block, std::size_t size, const char* /*file*/, int /*line*/) {
  void* moved = g_allocator.reallocate(block, size);
  if (moved == nullptr && size != 0) g_allocation_failed = true;
  return moved;
}
void Release(void* block, const char* /*file*/, int /*line*/) { std::free(block); }

// After a failure of libcrypto: out of memory, or a library so broken that
// no result could be trusted.  Its own allocations failing leave no error in
// its queue at times, or one that names another reason.
Status CryptoFailure() {
  const unsigned long error = ERR_peek_last_error();
  if (g_allocation_failed || error == 0 || ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE) {
    return OutOfMemory();
  }
  char reason[256];
  ERR_error_string_n(error, reason, sizeof reason);
  return Status::Failure(std::string("libcrypto cannot compute digests: ") + reason);
}

// The first fetch from libcrypto's default provider builds a method for every
// digest the provider has, which costs as much as the rest of a short run.
// MD5, SHA-1 and SHA-2 also have direct functions running the same assembly;
// wrapped as an EVP method of our own they need no provider at all.  SHA-3
// has no direct interface, so it is fetched.  The direct functions are
// deprecated in OpenSSL 3, not gone; a libcrypto built without them does not
// build this file, rather than take a second way here that no build tests.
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

  static Method Make(int nid, int block_size, Algorithm algorithm) {
    Method md(EVP_MD_meth_new(nid, NID_undef));
    if (md == nullptr || EVP_MD_meth_set_input_blocksize(md.get(), block_size) != 1 ||
        EVP_MD_meth_set_result_size(md.get(),
                                    static_cast<int>(CommandFor(algorithm).digest_size)) != 1 ||
        EVP_MD_meth_set_app_datasize(md.get(), static_cast<int>(sizeof(State))) != 1 ||
        EVP_MD_meth_set_init(md.get(), DoInit) != 1 ||
        EVP_MD_meth_set_update(md.get(), DoUpdate) != 1 ||
        EVP_MD_meth_set_final(md.get(), DoFinal) != 1) {
      return nullptr;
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

// A method made of direct functions; null only when memory ran out.
Expected<Method> Made(Method md) {
  if (md == nullptr) return OutOfMemory();
  return md;
}

Expected<Method> LoadMethod(Algorithm algorithm) {
  switch (algorithm) {
    case Algorithm::kMd5:
      return Made(Md5::Make(NID_md5, MD5_CBLOCK, algorithm));
    case Algorithm::kSha1:
      return Made(Sha1::Make(NID_sha1, SHA_CBLOCK, algorithm));
    case Algorithm::kSha256:
      return Made(Sha256::Make(NID_sha256, SHA256_CBLOCK, algorithm));
    case Algorithm::kSha384:
      return Made(Sha384::Make(NID_sha384, SHA512_CBLOCK, algorithm));
    case Algorithm::kSha512:
      return Made(Sha512::Make(NID_sha512, SHA512_CBLOCK, algorithm));
    default:
      break;  // SHA-3 has no direct functions
  }
  // From libcrypto's default provider, where every algorithm is.  Its
  // default context is made first, and checked: a fetch goes on with a
  // context whose making ran out of memory, and crashes.  Any allocation of
  // its making that fails leaves no context.
  if (OSSL_LIB_CTX_get0_global_default() == nullptr) {
    return CryptoFailure();
  }
  Method fetched(EVP_MD_fetch(nullptr, CommandFor(algorithm).libcrypto_name, nullptr),
                 FreeMethod{true});
  if (fetched == nullptr) return CryptoFailure();
  return fetched;
}

// Made or fetched once, when first used: a run uses a single algorithm and
// should not pay for the others.
Expected<const EVP_MD*> MethodFor(Algorithm algorithm) {
  static std::array<Method, kCommands.size()> methods;
  Method& method = methods.at(static_cast<std::size_t>(algorithm));
  if (method == nullptr) {
    // Before anything else of libcrypto's: otherwise its first use
    // initialises it the default way, configuration file and all.
    if (Status status = InitCrypto(); !status.ok()) return status;
    Expected<Method> loaded = LoadMethod(algorithm);
    if (!loaded.ok()) return loaded.TakeStatus();
    method = std::move(*loaded);
  }
  return static_cast<const EVP_MD*>(method.get());
}

}  // namespace

bool RouteCryptoAllocations(CryptoAllocator allocator) {
  g_allocator = allocator;
  return CRYPTO_set_mem_functions(Allocate, Reallocate, Release) == 1;
}

Status InitCrypto() {
  static const bool initialised = [] {
    // No clean-up at exit either: it would only free what the process's end
    // frees anyway, at a noticeable share of a short run.
    return OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ADD_ALL_CIPHERS |
                                   OPENSSL_INIT_NO_ADD_ALL_DIGESTS | OPENSSL_INIT_NO_ATEXIT,
                               nullptr) == 1;
  }();
  // Its start-up can report success after one of its allocations failed,
  // leaving it to crash when next used.
  if (!initialised || g_allocation_failed) return CryptoFailure();
  return {};
}

void Digest::FreeContext::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Digest::Digest(Algorithm algorithm) : algorithm_(algorithm) {
  Expected<const EVP_MD*> md = MethodFor(algorithm);
  if (!md.ok()) {
    status_ = md.TakeStatus();
    return;
  }
  ctx_.reset(EVP_MD_CTX_new());
  if (ctx_ == nullptr) {
    status_ = OutOfMemory();
    return;
  }
  (void)Check(EVP_DigestInit_ex2(ctx_.get(), *md, nullptr));
}

Digest::~Digest() = default;

// libcrypto's digest calls fail only when it cannot allocate memory; once
// one of its allocations has failed, no result of its is trusted, a method
// made while it failed included.
bool Digest::Check(int libcrypto_result) {
  if ((libcrypto_result != 1 || g_allocation_failed) && status_.ok()) status_ = OutOfMemory();
  return status_.ok();
}

void Digest::Write(const void* data, std::size_t size) {
  if (status_.ok()) (void)Check(EVP_DigestUpdate(ctx_.get(), data, size));
}

Expected<std::string> Digest::Finish() {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!status_.ok() || !Check(EVP_DigestFinal_ex(ctx_.get(), out, &len))) return status_;
  return std::string(reinterpret_cast<const char*>(out), len);
}

void Digest::Reset() {
  if (status_.ok()) (void)Check(EVP_DigestInit_ex2(ctx_.get(), nullptr, nullptr));
}

void Digest::CopyFrom(const Digest& other) {
  if (!other.status_.ok()) {
    status_ = other.status_;
  } else if (status_.ok()) {
    (void)Check(EVP_MD_CTX_copy_ex(ctx_.get(), other.ctx_.get()));
  }
}

}  // namespace sumbox
