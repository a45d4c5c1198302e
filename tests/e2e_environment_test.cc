// Through the built binary: the environment.  libcrypto's variables are
// emptied before libcrypto starts, and the C library's, read before the
// program's first code, tune only memory and time: none of them changes a
// digest, the output or the exit status.  (PWD is the installer's.)
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

class EnvironmentTest : public BinaryTest {};

TEST_F(EnvironmentTest, LibcryptoAndCLibraryVariablesChangeNoDigest) {
  // A configuration that would make every digest fetch fail.
  dir_.WriteFile("fips.cnf",
                 "openssl_conf = openssl_init\n[openssl_init]\nalg_section = algs\n"
                 "[algs]\ndefault_properties = fips=yes\n");
  dir_.MakeDir("empty");
  const std::pair<std::string, std::string> hostile[] = {
      // Claims every CPU feature: libcrypto would run instructions this CPU lacks.
      {"OPENSSL_ia32cap", "0xffffffffffffffff:0xffffffffffffffff"},
      {"OPENSSL_ia32cap", "~0:~0"},
      {"OPENSSL_ia32cap", "0:0"},
      {"OPENSSL_CONF", dir_.Path("fips.cnf")},
      {"OPENSSL_CONF_INCLUDE", dir_.Path("empty")},
      {"OPENSSL_MODULES", dir_.Path("empty")},
      {"OPENSSL_ENGINES", dir_.Path("empty")},
      {"OPENSSL_TRACE", "ALL"},
      {"SSL_CERT_FILE", dir_.Path("fips.cnf")},
      {"SSL_CERT_DIR", dir_.Path("empty")},
      {"CTLOG_FILE", dir_.Path("fips.cnf")},
      {"RANDFILE", dir_.Path("empty")},
      {"HOME", dir_.Path("empty")},
      {"GLIBC_TUNABLES", "glibc.malloc.perturb=165:glibc.malloc.check=3"},
  };
  for (const auto& variable : hostile) {
    for (const expected::CommandDigests& algorithm : expected::kCommandDigests) {
      Invocation command = As(std::string(algorithm.command));
      command.stdin_data = "abc";
      command.env = {variable};
      const Result r = Execute(command);
      const std::string label =
          variable.first + "=" + variable.second + " " + std::string(algorithm.command);
      EXPECT_EQ(r.term_signal, 0) << label;
      EXPECT_EQ(r.out, expected::InputLine(algorithm.abc)) << label;
      EXPECT_EQ(r.err, "") << label;
      EXPECT_EQ(r.exit_code, 0) << label;
    }
  }
}

}  // namespace
}  // namespace sumbox::test
