// Interrupted system calls are repeated: each real caller is run in-process
// with one or more calls failing with EINTR a few times, and must give the
// same result as without the interruptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "digesting/file_digest.h"
#include "digesting/message_digest.h"
#include "expansion/operand_expansion.h"
#include "fake_system.h"
#include "interrupting_system.h"
#include "system/output.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

TEST(EintrTest, PrintFileDigestRepeatsOpenStatusAndRead) {
  TempDir dir;
  const std::string content = PatternedBytes(20000);  // three reads of data
  dir.WriteFile("f", content);
  const std::string path = dir.Path("f");
  Digest digest(Algorithm::kSha256);

  InterruptingSystem system;
  system.open = Interruptions(2);
  system.fstat = Interruptions(2);
  system.read = Interruptions(2, /*after=*/1);  // mid-file
  Output out(system);
  EXPECT_TRUE(PrintFileDigest(system, out, digest, path.c_str()).ok());

  EXPECT_EQ(system.stdout_text,
            Unwrapped(ComputeHexDigest(Algorithm::kSha256, content)) + "  " + path + "\n");
  ExpectInterrupted(system.open, 2, "open");
  ExpectInterrupted(system.fstat, 2, "fstat");
  ExpectInterrupted(system.read, 2, "read");
}

TEST(EintrTest, ExpandOperandsRepeatsLstatAndDirectoryOpen) {
  TempDir dir;
  for (const char* name : {"a.txt", "sub/x", "sub/y"}) dir.WriteFile(name, "");

  InterruptingSystem system;
  system.lstat = Interruptions(2);  // the literal operand's existence test
  system.open = Interruptions(2);   // the listed directory
  EXPECT_EQ(ToStrings(*ExpandOperands(system, {dir.Path("a.txt"), dir.Path("sub/*")})),
            (std::vector<std::string>{dir.Path("a.txt"), CleanPath(dir.Path("sub/x")),
                                      CleanPath(dir.Path("sub/y"))}));
  ExpectInterrupted(system.lstat, 2, "lstat");
  ExpectInterrupted(system.open, 2, "open");
}

// Standard output takes at most so many bytes a write, from `script` in turn
// and then from its start again, or fails with EINTR for 0.
class ScriptedWrites : public FakeSystem {
 public:
  explicit ScriptedWrites(std::vector<std::size_t> script) : script_(std::move(script)) {}
  int interrupts = 0;

 protected:
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override {
    if (fd != STDOUT_FILENO) return FakeSystem::RawWrite(fd, buf, count);
    const std::size_t most = script_[step_++ % script_.size()];
    if (most == 0) {
      ++interrupts;
      errno = EINTR;
      return -1;
    }
    return FakeSystem::RawWrite(fd, buf, std::min(count, most));
  }

 private:
  std::vector<std::size_t> script_;
  std::size_t step_ = 0;
};

TEST(EintrTest, WriteAllFinishesPartialAndInterruptedWrites) {
  const std::string line = "ba7816bf8f01cfea  a.txt\n";
  const std::string large = PatternedBytes(20000);  // NUL bytes included
  // Each script is used in turn and then from the start again: at most that
  // many bytes a write, or EINTR for 0.
  const struct {
    std::vector<std::size_t> script;
    std::string unit;
  } cases[] = {
      {{1}, line},           {{0, 1}, line}, {{1, 0, 0, 3}, large}, {{0, 0, 0, 8192}, large},
      {{4096, 0, 1}, large},
  };
  for (const auto& c : cases) {
    ScriptedWrites system(c.script);
    std::string& written = system.stdout_text;
    const int& interrupts = system.interrupts;
    const std::string label = "case " + std::to_string(&c - cases);
    EXPECT_EQ(WriteAll(system, STDOUT_FILENO, c.unit), 0) << label;
    EXPECT_TRUE(written == c.unit) << label;
    const bool has_interrupts = std::count(c.script.begin(), c.script.end(), 0) > 0;
    EXPECT_EQ(interrupts > 0, has_interrupts) << label;
    // The same through the printing path digest lines take.
    written.clear();
    Output out(system);
    EXPECT_TRUE(out.PrintUnit(line).ok()) << label;
    EXPECT_EQ(written, line) << label;
  }
}

}  // namespace
}  // namespace sumbox::test
