#include "digesting/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "text/hex.h"

namespace sumbox {
namespace {

// A 32-bit off_t would make files past 2 GiB fail to open (EOVERFLOW) and be
// passed over without a word; the top CMakeLists.txt widens it everywhere.
static_assert(sizeof(off_t) >= 8, "off_t must be 64 bits wide: build with _FILE_OFFSET_BITS=64");

// Sequential advice only raises the read-ahead limit, so it cannot change how
// a file is read that fits in the default read-ahead window; for such files
// the extra system call costs more than it saves.
constexpr off_t kAdviseFrom = off_t{128} * 1024;

// Reads every byte of `fd` into `digest`: 0, or the error number of the read
// that failed, after which the digest is of part of the file only.
int DigestDescriptor(System& system, int fd, Digest& digest) {
  // One buffer for the whole run: the program is single-threaded and digests
  // one file at a time.
  static char buffer[kFileReadSize];
  digest.Reset();
  for (;;) {
    const CallResult<std::size_t> read = system.Read(fd, buffer, sizeof buffer);
    if (!read.ok()) return read.error();
    if (read.value() == 0) return 0;
    digest.Write(buffer, read.value());
  }
}

}  // namespace

Status PrintFileDigest(System& system, Output& out, Digest& digest, const char* path) {
  const CallResult<int> opened = system.Open(path, O_RDONLY | O_CLOEXEC);
  if (!opened.ok()) return PassOverUnlessExhausted(FileStep::kOpen, path, opened.error());
  const int fd = opened.value();
  const CallResult<struct stat> status = system.Fstat(fd);
  if (!status.ok() || S_ISDIR(status.value().st_mode)) {
    system.Close(fd);
    return PassOverUnlessExhausted(FileStep::kExamine, path, status.error());
  }
  const struct stat& st = status.value();
#ifdef POSIX_FADV_SEQUENTIAL
  // Advice only: larger read-ahead for large files not yet cached.
  if (S_ISREG(st.st_mode) && st.st_size > kAdviseFrom) {
    (void)system.Fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
#endif
  const int read_error = DigestDescriptor(system, fd, digest);
  system.Close(fd);  // a close error changes nothing about the bytes read
  // A digest of part of the file would pass for the digest of the file.
  if (read_error != 0) return PassOverUnlessExhausted(FileStep::kRead, path, read_error);

  Expected<std::string> bytes = digest.Finish();
  if (!bytes.ok()) return bytes.TakeStatus();
  const std::string hex = HexEncode(*bytes);
  const std::string_view shown = path;
  std::string line;
  line.reserve(hex.size() + 2 + shown.size() + 1);
  line += hex;
  line += "  ";
  line += shown;
  line += '\n';
  return out.PrintUnit(line);
}

Status PrintFileDigests(System& system, Output& out, Algorithm algorithm, const PathList& paths) {
  if (paths.empty()) return {};
  Digest digest(algorithm);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (Status status = PrintFileDigest(system, out, digest, paths[i]); !status.ok()) return status;
  }
  return {};
}

}  // namespace sumbox
