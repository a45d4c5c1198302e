// Message digests of the nine algorithms, computed by libcrypto.
#ifndef SUMBOX_DIGESTING_MESSAGE_DIGEST_H_
#define SUMBOX_DIGESTING_MESSAGE_DIGEST_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "status/status.h"

struct evp_md_ctx_st;

namespace sumbox {

// How libcrypto's own allocations are made: the C library's malloc and
// realloc unless a test passes failing ones.
struct CryptoAllocator {
  void* (*allocate)(std::size_t size);
  void* (*reallocate)(void* block, std::size_t size);
};

// Routes libcrypto's own allocations through `allocator`, noting each that
// fails: once one has, libcrypto may fail later for what looks like another
// reason (a method it cannot fetch, say), and every such failure is then
// "out of memory".  Only before libcrypto's first allocation; false after.
bool RouteCryptoAllocations(CryptoAllocator allocator);

// Prepares libcrypto without reading any configuration file, so neither
// OPENSSL_CONF nor openssl.cnf changes what a run does.  Idempotent.
Status InitCrypto();

// An incremental digest.  Each algorithm's method is made or fetched from
// libcrypto once per run, when first used, and shared by every state.
//
// libcrypto fails only when it runs out of memory, or is broken.  A state
// whose making or feeding failed keeps that failure and gives it, in place of
// a digest, when Finish() is asked: no part-made digest passes for one.  This
// is the one step that keeps a failure rather than returning it
// (status/status.h says why).
class Digest {
 public:
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void Write(const void* data, std::size_t size);
  void Write(std::string_view data) { Write(data.data(), data.size()); }

  // The digest bytes of everything written since construction or the last
  // Reset(), or the failure that stands in their place.  Leaves the state to
  // be Reset() before further use.
  Expected<std::string> Finish();

  // Starts a new, empty message with the same algorithm; cheaper than a new
  // Digest, which matters when digesting many small files.
  void Reset();

  // Makes this state a copy of `other` (same algorithm), so a caller can
  // keep a snapshot of the message so far.
  void CopyFrom(const Digest& other);

  Algorithm algorithm() const { return algorithm_; }

 private:
  struct FreeContext {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  // Keeps the first failure; true when the state still holds.
  bool Check(int libcrypto_result);

  Algorithm algorithm_;
  std::unique_ptr<evp_md_ctx_st, FreeContext> ctx_;
  Status status_;
};

}  // namespace sumbox

#endif  // SUMBOX_DIGESTING_MESSAGE_DIGEST_H_
