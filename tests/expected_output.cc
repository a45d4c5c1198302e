/*
 * Produces the tests' expected output independently of the program. Command names map to libcrypto
 * digest names, and Digester hashes data through libcrypto's EVP interface. Small helpers format
 * digest lines, installer reports, usage text and the banner. HexDigest builds a Digester, writes
 * once and reads Hex, and LineOf passes that result to Line.
 */
#include "expected_output.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

// Generated at configure time from the SUMBOX_MAKER_* cache variables.
#include "sumbox_maker.h"

namespace sumbox::test::expected {

const CommandDigests& For(std::string_view command) {
  for (const CommandDigests& algorithm : kCommandDigests) {
    if (algorithm.command == command) return algorithm;
  }
  // A name outside kCommandDigests throws instead of returning an entry.
  throw std::invalid_argument("no command " + std::string(command));
}

struct Digester::State {
  EVP_MD* md = nullptr;
  EVP_MD_CTX* ctx = nullptr;
  // Both free functions accept null, so a State whose fetch failed is still released; since state_
  // is built before the constructor body runs, a throw there still destroys it.
  ~State() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

Digester::Digester(std::string_view command) : state_(std::make_unique<State>()) {
  // No configuration file: the test process's environment must not change
  // the expectations.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  // The null library context and property query take libcrypto's default fetch.
  state_->md = EVP_MD_fetch(nullptr, For(command).libcrypto_name, nullptr);
  state_->ctx = EVP_MD_CTX_new();
  if (state_->md == nullptr || state_->ctx == nullptr ||
      EVP_DigestInit_ex2(state_->ctx, state_->md, nullptr) != 1) {
    throw std::runtime_error("libcrypto has no " + std::string(command));
  }
}

Digester::~Digester() = default;

void Digester::Write(std::string_view data) {
  if (EVP_DigestUpdate(state_->ctx, data.data(), data.size()) != 1) {
    throw std::runtime_error("EVP_DigestUpdate failed");
  }
}

std::string Digester::Hex() const {
  // Finalizing a copy leaves the running context open, so Hex can be called between writes.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  const bool ok = copy != nullptr && EVP_MD_CTX_copy_ex(copy, state_->ctx) == 1 &&
                  EVP_DigestFinal_ex(copy, bytes, &size) == 1;
  EVP_MD_CTX_free(copy);
  if (!ok) throw std::runtime_error("EVP_DigestFinal_ex failed");
  // Written by the C library, apart from the program's own hex.
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    // Two hex digits and the NUL; a byte of 10 prints as "0a".
    char pair[3];
    (void)std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

std::string HexDigest(std::string_view command, std::string_view data) {
  Digester digester(command);
  digester.Write(data);
  return digester.Hex();
}

std::string Line(std::string_view hex, std::string_view path) {
  return std::string(hex) + "  " + std::string(path) + "\n";
}

std::string LineOf(std::string_view command, std::string_view content, std::string_view path) {
  return Line(HexDigest(command, content), path);
}

std::string InputLine(std::string_view hex) { return std::string(hex) + "\n"; }

std::string LinkReport(std::string_view link, std::string_view executable, bool created) {
  return "为 " + std::string(link) + "\t<<===>>\t" + std::string(executable) +
         (created ? " 创建了硬链接\n" : " 创建链接错误\n");
}

std::string Usage(std::string_view argv0) {
  return "Usage of " + std::string(argv0) + ":\n  -author\n    \t\n  -install string\n    \t\n";
}

std::string Banner() {
  // The maker macros are pasted as adjacent string literals, so each must expand to one.
  return "welcome to our website " SUMBOX_MAKER_WEBSITE
         "\n"
         "----------------------------------------\n"
         "腾讯扣扣：" SUMBOX_MAKER_IM_NUMBER
         "\n"
         "电子邮箱：" SUMBOX_MAKER_EMAIL
         "\n"
         "----------------------------------------\n";
}

}  // namespace sumbox::test::expected
