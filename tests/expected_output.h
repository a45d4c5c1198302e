// What the program is expected to print, written once for every test: the
// command names with the published digests of "" and "abc", digests of any
// data from libcrypto's own implementations, the digest lines, the
// installer's report lines, the usage text and the banner; and Linux's link
// to the running executable, which the program must be seen to use.
#ifndef SUMBOX_TESTS_EXPECTED_OUTPUT_H_
#define SUMBOX_TESTS_EXPECTED_OUTPUT_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace sumbox::test::expected {

struct CommandDigests {
  std::string_view command;  // the command name choosing it
  const char* libcrypto_name;
  std::string_view empty;  // hex digest of ""
  std::string_view abc;    // hex digest of "abc"
};

// In the order -install reports the names.
inline constexpr std::array<CommandDigests, 9> kCommandDigests = {{
    {"md5sum", "MD5", "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72"},
    {"sha1sum", "SHA1", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256sum", "SHA256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"sha384sum", "SHA384",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
     "274edebfe76f65fbd51ad2f14898b95b",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
     "8086072ba1e7cc2358baeca134c825a7"},
    {"sha512sum", "SHA512",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
     "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {"sha3sum224", "SHA3-224", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
     "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
    {"sha3sum256", "SHA3-256", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
     "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {"sha3sum384", "SHA3-384",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2a"
     "c3713831264adb47fb6bd1e058d5f004",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b2"
     "98d88cea927ac7f539f1edf228376d25"},
    {"sha3sum512", "SHA3-512",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
     "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
     "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
}};

// The link Linux keeps to each process's executable, which the program reads
// for its path and opens to link itself.  The tests' own text rather than the
// program's constant: a wrong constant must not move the tests' aim with it.
inline constexpr char kExecutableLink[] = "/proc/self/exe";

// The entry for `command`, which must be one of the nine names.
const CommandDigests& For(std::string_view command);

// A digest computed by libcrypto's default provider, not by sumbox's code.
class Digester {
 public:
  explicit Digester(std::string_view command);
  ~Digester();
  Digester(const Digester&) = delete;
  Digester& operator=(const Digester&) = delete;

  void Write(std::string_view data);
  // The hex digest of everything written so far; more may be written after.
  std::string Hex() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The hex digest of `data` for `command`.
std::string HexDigest(std::string_view command, std::string_view data);

// A file digest line.
std::string Line(std::string_view hex, std::string_view path);
// The line of a file at `path` holding `content`, digested as `command` does.
std::string LineOf(std::string_view command, std::string_view content, std::string_view path);
// The line of a standard-input digest: the digest alone.
std::string InputLine(std::string_view hex);

// The installer's report line for `link` to `executable`: the link made
// (`created`) or the link that could not be made.
std::string LinkReport(std::string_view link, std::string_view executable, bool created);

// The usage text for `argv0`, as written to standard error.
std::string Usage(std::string_view argv0);

// What -author prints, from the maker details this build was configured with.
std::string Banner();

}  // namespace sumbox::test::expected

#endif  // SUMBOX_TESTS_EXPECTED_OUTPUT_H_
