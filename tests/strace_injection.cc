#include "strace_injection.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace sumbox::test {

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

std::string WhyNotInjectable(const std::string& strace, const Invocation& probe,
                             const std::string& inject, const std::string& never) {
  if (ElfMachine(BinaryPath()) != ElfMachine(strace)) {
    return "the binary is for another machine than strace: its system calls are not the ones "
           "named here, and under an emulator strace would see the emulator's own";
  }
  // Nothing is injected, but strace must accept the injection and be able
  // to trace.
  const Result r = Execute(UnderStrace(strace, probe, {"-P", never, "-e", "inject=" + inject}));
  if (r.err.starts_with("strace:") || r.err.starts_with(strace + ":")) {
    return "strace cannot trace the binary here: " + r.err;
  }
  return "";
}

}  // namespace sumbox::test
