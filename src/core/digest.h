// Message digests of the nine algorithms, computed by libcrypto.
#ifndef SUMBOX_CORE_DIGEST_H_
#define SUMBOX_CORE_DIGEST_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/command_table.h"

struct evp_md_ctx_st;

// libcrypto failed for another reason than memory: no digest can be made.
class CryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Prepares libcrypto without reading any configuration file, so neither
// OPENSSL_CONF nor openssl.cnf changes what a run does.  Idempotent.
void InitCrypto();

// An incremental digest.  Each algorithm's method is made or fetched from
// libcrypto once per run, when first used, and shared by every state.  When
// libcrypto cannot allocate memory, its members throw std::bad_alloc, as
// the C++ allocator does; CryptoError when it fails otherwise.
class Digest {
 public:
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  // Appends bytes to the message.
  void Write(const void* data, std::size_t size);
  void Write(std::string_view data) { Write(data.data(), data.size()); }

  // The digest bytes of everything written since construction or the last
  // Reset().  Leaves the state to be Reset() before further use.
  std::string Sum();

  // Starts a new, empty message with the same algorithm; cheaper than a new
  // Digest, which matters when digesting many small files.
  void Reset();

  // Makes this state a copy of `other` (same algorithm), so a caller can
  // keep a snapshot of the message so far.
  void CopyFrom(const Digest& other);

  Algorithm algorithm() const { return algorithm_; }

 private:
  Algorithm algorithm_;
  evp_md_ctx_st* ctx_;
};

// Lowercase hex, two digits a byte, high nibble first.
std::string HexEncode(std::string_view bytes);

// The hex digest of all of `data`, in one call.
std::string ComputeHexDigest(Algorithm algorithm, std::string_view data);

#endif  // SUMBOX_CORE_DIGEST_H_
