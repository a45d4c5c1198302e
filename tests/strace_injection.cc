#include "strace_injection.h"

#include <elf.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

namespace sumbox::test {

std::string WhyNotNative() {
  Invocation probe;
  probe.program = BinaryPath();
  probe.argv = {"sumbox", "-author"};
  probe.stdin_path = "/dev/null";
  probe.traced = true;
  try {
    Process process = Start(probe);
    if (!process.WaitForStop()) return "the binary ended before its first instruction";
    const std::string exe = "/proc/" + std::to_string(process.pid()) + "/exe";
    struct stat running {};
    struct stat binary {};
    if (::stat(exe.c_str(), &running) != 0 || ::stat(BinaryPath().c_str(), &binary) != 0) {
      return "no " + exe + " to tell the binary from an emulator running it";
    }
    if (running.st_dev == binary.st_dev && running.st_ino == binary.st_ino) return "";
    char target[4096] = {};
    (void)!::readlink(exe.c_str(), target, sizeof target - 1);
    return std::string("an emulator (") + target +
           ") runs the binary here: strace would see the emulator's system calls, not the "
           "program's";
  } catch (const std::system_error& error) {
    // Every kernel has ptrace: without it, an emulator runs this test, and
    // the binary it starts as well.
    if (error.code().value() == ENOSYS) {
      return std::string("an emulator runs this test and the binary (") + error.what() +
             "): strace would see the emulator's system calls, not the program's";
    }
    return std::string("the binary cannot be traced here: ") + error.what();
  }
}

std::string FindStrace() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string candidate = dirs.substr(start, end - start) + "/strace";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

int ElfMachine(const std::string& path) {
  unsigned char header[20] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() != sizeof header || std::memcmp(header, ELFMAG, SELFMAG) != 0) return -1;
  const bool little_endian = header[EI_DATA] == ELFDATA2LSB;
  return little_endian ? header[18] | header[19] << 8 : header[18] << 8 | header[19];
}

const SystemCallNames& BinaryCallNames() {
  // openat (the C library's open makes it on every machine), read, write
  // and getdents64 are the same everywhere; poll and readlink are missing
  // from the machines of the generic system-call table, such as arm64 and
  // riscv64, whose C library makes ppoll and readlinkat.
  static const SystemCallNames kX8664 = {"openat", "newfstatat", "getdents64", "read",
                                         "write",  "poll",       "readlink"};
  static const SystemCallNames kI386 = {"openat", "statx", "getdents64", "read",
                                        "write",  "poll",  "readlink"};
  static const SystemCallNames kGeneric = {"openat", "newfstatat", "getdents64", "read",
                                           "write",  "ppoll",      "readlinkat"};
  switch (ElfMachine(BinaryPath())) {
    case EM_X86_64:
      return kX8664;
    case EM_386:
      return kI386;
    default:
      return kGeneric;
  }
}

Invocation UnderStrace(const std::string& strace, Invocation command,
                       const std::vector<std::string>& options, const std::string& trace) {
  std::vector<std::string> argv = {strace, "-f", "-qq", "-o", trace};
  argv.insert(argv.end(), options.begin(), options.end());
  if (command.argv.empty()) command.argv = {command.program};
  argv.insert(argv.end(), command.argv.begin(), command.argv.end());
  command.argv = std::move(argv);
  command.program = strace;
  // The leak checker of a sanitizer build stops the run's threads by ptrace,
  // which a traced process cannot.
  command.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
  return command;
}

std::vector<TracedCall> TracedCalls(const std::string& path) {
  std::istringstream lines(ReadFile(path));
  std::vector<TracedCall> calls;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t name = line.find_first_not_of(' ', line.find(' '));
    const std::size_t open = line.find('(', name);
    if (line.find_first_not_of("0123456789") != line.find(' ') || name == std::string::npos ||
        open == std::string::npos ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", name) != open) {
      continue;  // no call, such as a signal's line
    }
    // The result follows the last " = " that spaces and a ")" come before:
    // strace pads it to a column, and the arguments may hold anything.
    for (std::size_t equals = line.rfind(" = "); equals != std::string::npos && equals > open;
         equals = line.rfind(" = ", equals - 1)) {
      const std::size_t close = line.find_last_not_of(' ', equals);
      if (line[close] != ')') continue;
      calls.push_back({line.substr(name, open - name), line.substr(open + 1, close - open - 1),
                       line.substr(equals + 3)});
      break;
    }
  }
  return calls;
}

pid_t TracedProgram(const Process& strace) {
  // strace forks children of its own to probe the system's ptrace first:
  // the program is the one that left strace's executable for another.
  const auto exe = [](pid_t pid) {
    struct stat st {};
    const std::string path = "/proc/" + std::to_string(pid) + "/exe";
    return ::stat(path.c_str(), &st) == 0 ? std::make_pair(st.st_dev, st.st_ino)
                                          : std::make_pair(dev_t{0}, ino_t{0});
  };
  const auto tracer = exe(strace.pid());
  pid_t program = -1;
  strace.Await([&] {
    for (const pid_t child : ChildrenOf(strace.pid())) {
      const auto executable = exe(child);
      if (executable.second != 0 && executable != tracer) program = child;
    }
    return program > 0;
  });
  return program;
}

bool WhileStopped(const Process& strace, const std::string& trace,
                  const std::function<void()>& stopped) {
  const pid_t program = TracedProgram(strace);
  const bool seen = strace.Await(
      [&] { return ReadFile(trace).find("--- stopped by SIGSTOP ---") != std::string::npos; });
  stopped();
  if (program > 0) ::kill(program, SIGCONT);
  return seen;
}

namespace {

// Why `probe` does not run as itself under strace with `options`, or "".
std::string WhyNotUnderStrace(const std::string& strace, const Invocation& probe,
                              const std::vector<std::string>& options) {
  if (std::string why = WhyNotNative(); !why.empty()) return why;
  const Result r = Execute(UnderStrace(strace, probe, options));
  if (r.err.starts_with("strace:") || r.err.starts_with(strace + ":")) {
    return "strace cannot trace the binary here: " + r.err;
  }
  return "";
}

}  // namespace

std::string WhyNotTraceable(const std::string& strace) {
  Invocation banner;
  banner.program = BinaryPath();
  banner.argv = {banner.program, "-author"};
  return WhyNotUnderStrace(strace, banner, {});
}

std::string WhyNotInjectable(const std::string& strace, const Invocation& probe,
                             const std::string& inject, const std::string& never) {
  // Nothing is injected, but strace must accept the injection.
  return WhyNotUnderStrace(strace, probe, {"-P", never, "-e", "inject=" + inject});
}

}  // namespace sumbox::test
