#include "digest/file_hash.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "core/output.h"
#include "core/sys.h"

namespace {

constexpr std::size_t kReadSize = 8192;

// Sequential advice only raises the read-ahead limit, so it cannot change how
// a file is read that fits in the default read-ahead window (128 KiB); for
// such files the extra system call costs more than reading one.
constexpr off_t kAdviseFrom = off_t{128} * 1024;

// Reads every byte of `fd` into `digest`.  False when a read fails: a digest
// of part of a file would pass for the digest of the file.
bool DigestDescriptor(int fd, Digest& digest) {
  // One buffer for the whole run: the program is single-threaded and digests
  // one file at a time.
  static char buffer[kReadSize];
  digest.Reset();
  for (;;) {
    const ssize_t n = sys::Read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) return false;
    digest.Write(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

void FileHash(Digest& digest, const std::string& path) {
  const int fd = sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (sys::Fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    sys::Close(fd);
    return;
  }
#ifdef POSIX_FADV_SEQUENTIAL
  // Advice only: larger read-ahead for large files not yet cached.
  if (S_ISREG(st.st_mode) && st.st_size > kAdviseFrom) {
    (void)sys::Fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
#endif
  const bool complete = DigestDescriptor(fd, digest);
  sys::Close(fd);  // a close error changes nothing about the bytes read
  if (!complete) return;

  const std::string hex = HexEncode(digest.Sum());
  std::string line;
  line.reserve(hex.size() + 2 + path.size() + 1);
  line += hex;
  line += "  ";
  line += path;
  line += '\n';
  output::PrintUnit(line);
}
