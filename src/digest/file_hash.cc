#include "digest/file_hash.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/output.h"
#include "core/sys.h"

// Placeholder.
void FileHash(Digest& digest, const std::string& path) {
  int fd = sys::Open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  digest.Reset();
  char buf[8192];
  ssize_t n;
  while ((n = sys::Read(fd, buf, sizeof buf)) > 0) digest.Write(buf, static_cast<size_t>(n));
  sys::Close(fd);
  output::PrintUnit(HexEncode(digest.Sum()) + "  " + path + "\n");
}
