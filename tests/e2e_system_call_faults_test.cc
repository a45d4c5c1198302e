// Through the built binary under strace's fault injection: one system call
// of the run fails.  A listing that fails part-way gives no paths, running
// out ends the run with one line, an interrupted call changes nothing, a
// failed write ends the run.  Each fault is aimed with strace's -P at the
// calls on one path, so the C library's start-up and a dynamic loader's own
// calls do not shift the count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"

namespace sumbox::test {
namespace {

using Names = std::vector<std::string>;

// The machine an ELF file is built for (its e_machine field), or -1.
int ElfMachine(const std::string& path) {
  unsigned char header[20] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() != sizeof header || std::memcmp(header,
                                                  "\x7f"
                                                  "ELF",
                                                  4) != 0)
    return -1;
  const bool little_endian = header[5] == 1;
  return little_endian ? header[18] | header[19] << 8 : header[18] << 8 | header[19];
}

// The strace program on PATH, or "".
std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/strace";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

class SystemCallFaultsTest : public BinaryTest {
 protected:
  // `command` run under strace with `inject` (strace's -e inject= value)
  // aimed at the calls on `target`, standard output going to out_path_.
  Result Traced(Invocation command, const std::string& inject, const std::string& target) {
    command.argv.insert(command.argv.begin(),
                        {strace_, "-f", "-qq", "-o", "/dev/null", "-P", target, "-e", inject});
    command.program = strace_;
    command.out_to = Sink::File(out_path_);
    // The leak checker of a sanitizer build stops the run's threads by
    // ptrace, which a traced process cannot.
    command.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    Result result = Execute(command);
    result.out = ReadFile(out_path_);
    return result;
  }

  // Why faults cannot be injected into the binary here, or "".
  std::string WhyNotInjectable() {
    if (strace_.empty()) return "strace is not installed";
    if (ElfMachine(BinaryPath()) != ElfMachine(strace_)) {
      return "the binary is for another machine than strace: its system calls are not the ones "
             "named here, and under an emulator strace would see the emulator's own";
    }
    // Aimed at a path the run never touches: nothing is injected, but strace
    // must accept the injection and be able to trace.
    Invocation probe = As("sha256sum");
    probe.stdin_data = "abc";
    const Result r = Traced(probe, "inject=write:error=EIO:when=1", dir_.Path("never"));
    if (r.err.starts_with("strace:") || r.err.starts_with(strace_ + ":")) {
      return "strace cannot trace the binary here: " + r.err;
    }
    return "";
  }

  const std::string strace_ = FindStrace();
  const std::string out_path_ = dir_.Path("out");
};

TEST_F(SystemCallFaultsTest, FailedListingGivesNoPathsAndRunningOutEndsTheRun) {
  if (const std::string why = WhyNotInjectable(); !why.empty()) GTEST_SKIP() << why;

  // big holds more names than one read of a directory returns; each file in
  // twenty holds its own name.
  dir_.MakeDir("big");
  Names big;
  for (int i = 0; i < 1500; ++i) {
    big.push_back("big/f" + std::to_string(i));
    WriteWholeFile(dir_.Path(big.back()), "");
  }
  std::sort(big.begin(), big.end());
  Names twenty;
  for (int i = 1; i <= 20; ++i) {
    twenty.push_back((i < 10 ? "s0" : "s") + std::to_string(i));
    dir_.WriteFile("twenty/" + twenty.back(), twenty.back());
  }
  const auto lines = [&](const Names& names) {
    std::string out;
    for (const std::string& name : names) {
      const bool in_big = name.starts_with("big/");
      const std::string content = in_big ? "" : name.substr(name.rfind('/') + 1);
      out += expected::Line(expected::HexDigest("sha256sum", content), name);
    }
    return out;
  };
  const auto without = [](Names names, const std::string& name) {
    names.erase(std::find(names.begin(), names.end(), name));
    return names;
  };
  Names all = big;
  all.push_back("twenty/s01");
  const Names first_four(twenty.begin(), twenty.begin() + 4);
  const Names first_two(twenty.begin(), twenty.begin() + 2);
  // The system's names of the paths the faults are aimed at.
  const std::string big_dir = dir_.Path("big"), s05 = dir_.Path("twenty/s05");
  const std::string s01 = dir_.Path("twenty/s01");
  const std::string no_memory = ": Cannot allocate memory\n";

  const Names listing = {"big/*", "twenty/s01"}, literal = {"big/*", s01}, star = {"*"}, none;

  const struct {
    const char* cwd;  // below dir_
    Names operands;
    std::string inject, target;
    Names printed;
    std::string err;  // a line here ends the run with status 1
  } cases[] = {
      // The second read of big fails: the names of the first are not used.
      {"", listing, "getdents64:error=EIO:when=2", big_dir, {"twenty/s01"}, ""},
      {"", listing, "getdents64:error=ENOMEM:when=2", big_dir, none, "cannot list big" + no_memory},
      {"", listing, "getdents64:error=EINTR:when=1", big_dir, all, ""},
      // The status query inside opening the directory stream.
      {"", listing, "newfstatat:error=EINTR:when=1", big_dir, all, ""},
      // The fstat of an opened file.
      {"twenty", star, "newfstatat:error=ENOMEM:when=1", s05, first_four,
       "cannot examine s05" + no_memory},
      {"twenty", star, "newfstatat:error=EIO:when=1", s05, without(twenty, "s05"), ""},
      // The lstat of a literal operand, which strace matches by its text.
      {"", literal, "newfstatat:error=ENOMEM:when=1", s01, none,
       "cannot examine " + s01 + no_memory},
      // Writes to standard output.
      {"twenty", star, "write:error=ENOSPC:when=1", out_path_, none,
       "write error: No space left on device\n"},
      {"twenty", star, "write:error=EIO:when=3", out_path_, first_two,
       "write error: Input/output error\n"},
      {"twenty", star, "write:error=EINTR:when=2", out_path_, twenty, ""},
  };
  for (const auto& c : cases) {
    Invocation command = As("sha256sum", c.operands);
    command.cwd = dir_.Path(c.cwd);
    const Result r = Traced(command, "inject=" + c.inject, c.target);
    const std::string label = c.inject + " on " + c.target;
    const std::string want = lines(c.printed);
    EXPECT_TRUE(r.out == want) << label << ": " << std::count(r.out.begin(), r.out.end(), '\n')
                               << " lines, want " << c.printed.size() << "\n"
                               << r.out.substr(0, 300);
    EXPECT_EQ(r.err, c.err) << label;
    EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 1) << label;
    EXPECT_EQ(r.term_signal, 0) << label;
  }
}

}  // namespace
}  // namespace sumbox::test
