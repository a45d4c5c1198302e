// The standard-input digest through the built binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include "core/command_table.h"
#include "core/digest.h"
#include "e2e_util.h"

namespace {

// kSha256Empty is the line expected when nothing is left after trimming: empty input, or input
// made only of white space.
constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";
constexpr char kSha256Empty[] =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n";
constexpr char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72\n";

class E2eStdinTest : public ::testing::Test {
 protected:
  // Only the program and standard input are set. argv and the working directory are left to
  // e2e::Run's defaults.
  e2e::Result RunAs(const std::string& name, const std::string& input) {
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), name);
    command.stdin_data = input;
    return e2e::Run(command);
  }
  e2e::TempDir dir_;
};

// Trimming covers ASCII blanks, CR and LF, U+3000 and U+00A0 at either end. Inner white space is
// kept, since "a b\n" gives its own digest. A leading EF BB BF and a lone 0xA0 byte are not
// trimmed: both cases differ from the "abc" digest.
TEST_F(E2eStdinTest, PrintsTheDigestOfTheTrimmedInput) {
  const struct {
    const char* name;
    std::string input, out;
  } cases[] = {
      {"sha256sum", "abc", kSha256Abc},
      {"sha256sum", "abc\n", kSha256Abc},
      {"sha256sum", "  abc", kSha256Abc},
      {"sha256sum", "\tabc\r\n", kSha256Abc},
      {"sha256sum",
       "\xE3\x80\x80"
       "abc\xC2\xA0",
       kSha256Abc},
      {"sha256sum", "", kSha256Empty},
      {"sha256sum", " \t\n\n", kSha256Empty},
      {"sha256sum", "\xE3\x80\x80", kSha256Empty},
      {"sha256sum", "a b\n", "c8687a08aa5d6ed2044328fa6a697ab8e96dc34291e8c2034ae8c38e6fcc6d65\n"},
      {"sha256sum",
       "\xEF\xBB\xBF"
       "abc\n",
       "1c28dc3f1f804a1ad9c9b4b4cf5e2658d16ad4ed08e3020d04a8d2865018947c\n"},
      {"sha256sum", "abc\xA0",
       "307664ec84ca46daf0bf11c6be7fd4571b32c00a747b96a9817ff0f7ad1639d5\n"},
      {"md5sum", "abc\n", kMd5Abc},
      {"md5sum", "\tabc\r\n", kMd5Abc},
      {"md5sum", "abc\xA0", "4445bbe5213122e41a9c6ea06d7027e8\n"},
  };
  for (const auto& c : cases) {
    const e2e::Result r = RunAs(c.name, c.input);
    EXPECT_EQ(r.out, c.out) << c.name << " " << testing::PrintToString(c.input);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(E2eStdinTest, LongRunsOfWhiteSpaceAcrossManyReads) {
  // Each pass adds 4 bytes when i % 3 == 0 and 2 bytes otherwise. That is 66,667 × 4 + 133,333 × 2
  // = 533,334 bytes per run, so the three runs total about 1.6 MB.
  std::string run;  // 1.2 MB of white space, over many reads and the hold limit
  for (int i = 0; i < 200000; ++i) run += i % 3 ? " \n" : "\xE3\x80\x80\t";
  const std::string kept = "x" + run + "y";
  const e2e::Result r = RunAs("sha256sum", run + kept + run);
  // The white space inside `kept` survives trimming, so the expected value is the digest of all of
  // `kept`.
  EXPECT_EQ(r.out, ComputeHexDigest(Algorithm::kSha256, kept) + "\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(E2eStdinTest, UnreadableStandardInputPrintsNothing) {
  // Standard input opened on a directory: every read fails with EISDIR.
  const std::string program = e2e::LinkBinary(dir_.path(), "sha256sum");
  const std::string out_path = dir_.Path("out"), err_path = dir_.Path("err");
  // The test forks by hand because standard input must be a descriptor opened on a directory,
  // which e2e::Command is not given here.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int in = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit codes 126 (an open failed) and 127 (exec failed) can never pass the later check for
    // status 0.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // waitpid is retried while a signal interrupts it, so `status` is always read from the child's
  // real end.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(e2e::ReadFile(out_path), "");
  EXPECT_EQ(e2e::ReadFile(err_path), "");
}

}  // namespace
