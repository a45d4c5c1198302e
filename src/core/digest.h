// The digest catalogue: one algorithm per command name, computed by libcrypto.
#ifndef SUMBOX_CORE_DIGEST_H_
#define SUMBOX_CORE_DIGEST_H_

#include <cstddef>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

// Prepares libcrypto without reading any configuration file, so neither
// OPENSSL_CONF nor openssl.cnf changes what a run does.  Idempotent.
void InitCrypto();

// An incremental digest for the algorithm of one command name.  The
// algorithm is made or fetched from libcrypto once per run and shared by every state.
class Digest {
 public:
  // `position` is an index into CommandNames.
  explicit Digest(std::size_t position);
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

  std::size_t size() const { return size_; }

 private:
  evp_md_ctx_st* ctx_;
  std::size_t size_;
};

// Lowercase hex, two digits a byte, high nibble first.
std::string HexEncode(std::string_view bytes);

// The hex digest of `data` with the algorithm of `command_name`, which must
// be one of CommandNames.
std::string StrHash(std::string_view command_name, std::string_view data);

#endif  // SUMBOX_CORE_DIGEST_H_
