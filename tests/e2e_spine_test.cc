// End-to-end: how the program name, the first operand and the output
// conventions decide a run, through hard links to the built binary.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "e2e_util.h"

namespace {

// Expected standard-output lines for the input "abc": the hex digest and one newline, with no file
// name, which is the form a standard-input digest takes.
constexpr char kMd5Abc[] = "900150983cd24fb0d6963f7d28e17f72\n";
constexpr char kSha1Abc[] = "a9993e364706816aba3e25717850c26c9cd0d89d\n";
constexpr char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n";

// Each test hard-links the built binary into its own temporary directory under a chosen file name,
// so the name the program finds for itself is that link's.
class SpineTest : public ::testing::Test {
 protected:
  // argv[0] is the link's full path, as a shell would pass it, and `args` follow it. The working
  // directory is the temporary directory, so relative operands such as "a.txt" resolve to files
  // written there.
  e2e::Result RunAs(const std::string& link_name, std::vector<std::string> args,
                    const std::string& input) {
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), link_name);
    command.argv = {command.program};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.stdin_data = input;
    command.cwd = dir_.path();
    return e2e::Run(command);
  }
  e2e::TempDir dir_;
};

// Only the link's file name changes between cases. "md5sum.exe" and "sha1sum." still choose a
// command, but "md5sum.bak.exe", ".md5sum" and the upper-case "MD5SUM" choose none. An unchosen
// run prints nothing, says nothing on standard error and still exits 0.
TEST_F(SpineTest, ProgramNameComesFromTheExecutablesFileName) {
  const struct {
    const char* link;
    std::string out;
  } cases[] = {
      {"md5sum", kMd5Abc},    {"md5sum.exe", kMd5Abc},
      {"sha1sum.", kSha1Abc}, {"md5sum.bak.exe", ""},  // "md5sum.bak" is no command name
      {".md5sum", ""},                                 // the name is empty
      {"MD5SUM", ""},
  };
  for (const auto& c : cases) {
    // The input "abc\n" gives the digest of "abc" because the trailing newline is trimmed before
    // digesting.
    e2e::Result r = RunAs(c.link, {}, "abc\n");
    EXPECT_EQ(r.out, c.out) << c.link;
    EXPECT_EQ(r.err, "") << c.link;
    EXPECT_EQ(r.exit_code, 0) << c.link;
  }
}

// argv[0] says "md5sum" but the link is named "sha1sum", and the SHA-1 line is expected: the
// executable's path decides the command, not argv[0].
TEST_F(SpineTest, ArgvZeroDoesNotChooseTheCommand) {
  e2e::Command command;
  command.program = e2e::LinkBinary(dir_.path(), "sha1sum");
  command.argv = {"md5sum"};
  command.stdin_data = "abc";
  EXPECT_EQ(e2e::Run(command).out, kSha1Abc);
}

// Under the "sumbox" link, the first operand names the command. The 64- and 40-character slices
// drop the constants' newline, so a file line reads digest, two spaces, name.
TEST_F(SpineTest, FirstOperandChoosesWhenTheProgramNameDoesNot) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {"sumbox", {"md5sum"}, kMd5Abc},
      {"sumbox", {"sha256sum", "a.txt"}, std::string(kSha256Abc, 64) + "  a.txt\n"},
      // Under a command name the first operand is a file pattern.
      {"sha1sum", {"sha256sum", "a.txt"}, std::string(kSha1Abc, 40) + "  a.txt\n"},
      {"sumbox", {}, ""},
      {"sumbox", {"a.txt", "md5sum"}, ""},
  };
  for (const auto& c : cases) {
    e2e::Result r = RunAs(c.link, c.args, "abc");
    EXPECT_EQ(r.out, c.out) << c.link << " " << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.exit_code, 0);
  }
}

// The pipe holds "abc" and its write end is closed before the run. Reading back all 3 bytes
// afterwards proves that the program took nothing from standard input.
TEST_F(SpineTest, StandardInputIsNotReadWhenThereIsNothingToDigestFromIt) {
  dir_.WriteFile("a.txt", "abc");
  const struct {
    const char* link;
    std::vector<std::string> args;
  } cases[] = {
      {"sumbox", {}},                   // no command name anywhere
      {"sumbox", {"a.txt", "md5sum"}},  // the first operand is no command name
      {"md5sum", {"missing*"}},         // operands that expand to nothing
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::close(fds[1]);
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), c.link);
    command.argv = {command.program};
    command.argv.insert(command.argv.end(), c.args.begin(), c.args.end());
    command.cwd = dir_.path();
    command.stdin_fd = fds[0];
    e2e::Result r = e2e::Run(command);
    // The buffer has 4 bytes, so the read could return more than 3 if more were there. With the
    // write end closed it returns exactly what is left.
    char left[4] = {};
    EXPECT_EQ(::read(fds[0], left, sizeof left), 3) << c.link;
    ::close(fds[0]);
    EXPECT_EQ(r.out, "") << c.link;
    EXPECT_EQ(r.exit_code, 0) << c.link;
  }
}

// OPENSSL_CONF points at this file. The correct digest and exit 0 show that the run never loads
// it.
TEST_F(SpineTest, LibcryptoConfigurationIsNotRead) {
  // A configuration that would make every digest fetch fail.
  dir_.WriteFile("bad.cnf",
                 "openssl_conf = openssl_init\n[openssl_init]\nalg_section = algs\n"
                 "[algs]\ndefault_properties = fips=yes\n");
  e2e::Command command;
  command.program = e2e::LinkBinary(dir_.path(), "sha256sum");
  command.stdin_data = "abc";
  command.env = {{"OPENSSL_CONF", dir_.Path("bad.cnf")}};
  e2e::Result r = e2e::Run(command);
  EXPECT_EQ(r.out, kSha256Abc);
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(SpineTest, FailedWriteIsReportedNotSwallowed) {
  e2e::Command command;
  command.program = e2e::LinkBinary(dir_.path(), "md5sum");
  command.stdin_data = "abc";
  // Writing to /dev/full fails with ENOSPC. That error must appear as a message on standard error,
  // with exit status 1.
  command.stdout_path = "/dev/full";
  e2e::Result r = e2e::Run(command);
  EXPECT_EQ(r.err, "write error: No space left on device\n");
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(SpineTest, ClosedPipeEndsTheRunBySigpipeEvenWhenIgnored) {
  dir_.WriteFile("a.txt", "abc");
  for (bool ignored : {false, true}) {
    e2e::Command command;
    command.program = e2e::LinkBinary(dir_.path(), "md5sum");
    command.argv = {command.program, "a.txt"};
    command.cwd = dir_.path();
    // The program's standard output is a pipe whose reader is already closed. The run must end by
    // SIGPIPE and write nothing to standard error, whether or not it started with SIGPIPE ignored.
    command.stdout_reader_closed = true;
    command.ignore_sigpipe = ignored;
    e2e::Result r = e2e::Run(command);
    EXPECT_EQ(r.term_signal, SIGPIPE) << "ignored by parent: " << ignored;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
