// Through the built binary, its own main() included: one of the C library's
// allocations fails while libcrypto prepares a digest, and the run says "out
// of memory".  main() routes libcrypto's allocations through the program, so
// that running out inside libcrypto is known as such even where libcrypto
// itself reports another reason, such as a method it cannot fetch.
//
// Told by the C library's tunable to give each allocation a mapping of its
// own, and with the heap kept from growing, every allocation of the run is
// one mmap call, which strace fails.  The in-process sweep
// (crypto_failure_test.cc) fails each of libcrypto's allocations; this one
// shows the program's own main() doing what that test's main() does.
#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_runner.h"
#include "expected_output.h"
#include "strace_injection.h"

namespace sumbox::test {
namespace {

// Every allocation of the C library's malloc a mapping of its own.
constexpr char kEachAllocationMapped[] = "glibc.malloc.mmap_threshold=0";
// The calls that allocate memory, under their names on 64-bit and 32-bit x86.
constexpr char kMapCalls[] = "/^mmap2?$";

// What strace recorded of one run, the calls in the order they were made.
struct Trace {
  std::size_t maps = 0;              // mmap calls
  std::size_t brks = 0;              // brk calls
  std::size_t maps_before_main = 0;  // those made before main()'s first call
  bool read_after_fault = false;     // standard input was read after the failed mmap
};

Trace ReadTrace(const std::string& path) {
  static const std::regex kMap(R"(^\d+ +mmap2?\()");
  static const std::regex kBrk(R"(^\d+ +brk\()");
  // main() first sets the disposition of SIGPIPE.
  static const std::regex kMainsFirstCall(R"(^\d+ +rt_sigaction\(SIGPIPE,)");
  static const std::regex kStandardInputRead(R"(^\d+ +read\(0,)");
  Trace trace;
  bool in_main = false;
  bool faulted = false;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, kMap)) {
      ++trace.maps;
      if (!in_main) ++trace.maps_before_main;
      if (line.find("(INJECTED)") != std::string::npos) faulted = true;
    } else if (std::regex_search(line, kBrk)) {
      ++trace.brks;
    } else if (std::regex_search(line, kMainsFirstCall)) {
      in_main = true;
    } else if (faulted && std::regex_search(line, kStandardInputRead)) {
      trace.read_after_fault = true;
    }
  }
  return trace;
}

class CryptoAllocationTest : public BinaryTest {
 protected:
  // sha3sum256 over "abc" on standard input, under strace with `options`.
  Result Traced(const std::vector<std::string>& options, bool each_mapped = true) const {
    Invocation command = As("sha3sum256");
    command.stdin_data = "abc";
    if (each_mapped) command.env.emplace_back("GLIBC_TUNABLES", kEachAllocationMapped);
    std::vector<std::string> all = {"-e", std::string("trace=brk,read,rt_sigaction,") + kMapCalls};
    all.insert(all.end(), options.begin(), options.end());
    return Execute(UnderStrace(strace_, command, all, trace_path_));
  }

  const std::string strace_ = FindStrace();
  const std::string trace_path_ = dir_.Path("trace");
};

// SHA3-256's method is fetched from libcrypto's provider, which first starts
// libcrypto up and makes its default context.  Failing each allocation from
// main()'s first on, in turn: the run prints the right digest or says "out
// of memory" with status 1.  libcrypto gives up for what looks like another
// reason at some points of the fetch, until it passes over failures and
// goes on; the sweep ends after a run of such points.
TEST_F(CryptoAllocationTest, EachAllocationFailingWhileLibcryptoPreparesIsOutOfMemory) {
  if (strace_.empty()) SUMBOX_SKIP_FOR_MISSING_TOOL("strace is not installed");
  Invocation probe = As("sha3sum256");
  probe.stdin_data = "abc";
  const std::string why = WhyNotInjectable(
      strace_, probe, std::string(kMapCalls) + ":error=ENOMEM:when=1", dir_.Path("never"));
  if (!why.empty()) GTEST_SKIP() << why;

  const std::string digest = std::string(expected::For("sha3sum256").abc) + "\n";
  const Result plain = Traced({}, /*each_mapped=*/false);
  ASSERT_EQ(plain.out, digest);
  const std::size_t plain_maps = ReadTrace(trace_path_).maps;
  const Result whole = Traced({});
  ASSERT_EQ(whole.out, digest) << whole.err;
  ASSERT_EQ(whole.exit_code, 0);
  const Trace clean = ReadTrace(trace_path_);
  // libcrypto alone makes hundreds of allocations for a first fetch.
  if (clean.maps < plain_maps + 200) {
    GTEST_SKIP() << "the allocator does not map each allocation apart here (" << clean.maps
                 << " mappings against " << plain_maps
                 << "): a sanitizer's allocator, or another C library";
  }
  // A failed mapping would be made up by growing the heap: it may not grow
  // past what the C library's start-up gave it.
  const std::string heap_fixed =
      "inject=brk:error=ENOMEM:when=" + std::to_string(clean.brks + 1) + "+";

  constexpr int kPassedOverToEnd = 8;  // points in a row that libcrypto passed over
  constexpr std::size_t kMostPoints = 400;
  int passed_over = 0;
  int out_of_memory_in_libcrypto = 0;
  std::size_t point = clean.maps_before_main + 1;
  for (; point <= clean.maps && passed_over < kPassedOverToEnd; ++point) {
    ASSERT_LT(point, clean.maps_before_main + kMostPoints) << "libcrypto never passed over a fault";
    // The allocation's own mapping and, with the heap fixed, the one the C
    // library tries in its place.
    const std::string fault = "inject=" + std::string(kMapCalls) +
                              ":error=ENOMEM:when=" + std::to_string(point) + ".." +
                              std::to_string(point + 1);
    const Result r = Traced({"-e", heap_fixed, "-e", fault});
    const Trace trace = ReadTrace(trace_path_);
    const std::string label = "allocation " + std::to_string(point) + " failing, signal " +
                              std::to_string(r.term_signal) + ": " + r.err;
    if (r.exit_code == 0) {
      EXPECT_EQ(r.out, digest) << label;
      EXPECT_EQ(r.err, "") << label;
    } else {
      EXPECT_EQ(r.exit_code, 1) << label;
      EXPECT_EQ(r.out, "") << label;
      EXPECT_EQ(r.err, "out of memory\n") << label;
      // A digest's state kept the failure, and the run went on to read.
      if (trace.read_after_fault) ++out_of_memory_in_libcrypto;
    }
    if (HasFailure()) return;  // one account of a fault is enough
    // libcrypto went on as if nothing had failed: as many allocations as
    // the whole run, give or take the few of a message.
    const bool went_on = trace.maps + 8 >= clean.maps && trace.maps <= clean.maps + 8;
    passed_over = went_on ? passed_over + 1 : 0;
  }
  EXPECT_GT(out_of_memory_in_libcrypto, 0) << "no allocation of libcrypto's was made to fail";
}

}  // namespace
}  // namespace sumbox::test
