/*
 * Provides a test scratch directory that mkdtemp creates under a resolved base and that is removed
 * recursively on destruction. It also provides helpers that write and read whole files, own
 * descriptors and fill pipes. TempDir fixes path_ once in its constructor, and Path, WriteFile and
 * MakeDir all join onto it. Descriptor closes its fd when destroyed and hands it over on move,
 * leaving -1 behind.
 */
#include "temp_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sumbox::test {
namespace fs = std::filesystem;

std::string DefaultTempBase() {
  const char* base = std::getenv("TMPDIR");
  // A TMPDIR set to the empty string counts as unset, so the base falls back to /tmp.
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

TempDir::TempDir() : TempDir(DefaultTempBase()) {}

TempDir::TempDir(const std::string& base) {
  // canonical throws when base does not exist and resolves symbolic links, so path_ is absolute;
  // mkdtemp replaces the six X's in place.
  std::string pattern = fs::canonical(base).string() + "/sumbox-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp in " + base);
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave directories without write or search permission.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Links are not followed, so permissions outside the tree stay unchanged; every error goes
    // into ec, so the destructor never throws.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The iterator does not visit the root itself, so the root gets its permissions here, before
  // remove_all.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::Path(const std::string& relative) const { return path_ + "/" + relative; }

void TempDir::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path p = Path(relative);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void TempDir::MakeDir(const std::string& relative) const { fs::create_directories(Path(relative)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  const ssize_t written = ::write(fd, content.data(), content.size());
  // errno is saved first because close may overwrite it.
  const int error = errno;
  ::close(fd);
  // A short write fails here just as -1 does.
  if (written != static_cast<ssize_t>(content.size())) {
    throw std::system_error(error, std::generic_category(), "write " + path);
  }
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    // The old fd is closed before it is replaced, so it does not leak.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor PipeHolding(std::string_view content) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  Descriptor reader(fds[0]);
  // writer closes when the function returns or throws, so the reader sees end of file right after
  // content.
  const Descriptor writer(fds[1]);
  // Non-blocking, so that content too large for the pipe fails here rather
  // than blocking the test for ever.
  if (::fcntl(writer.get(), F_SETFL, O_NONBLOCK) != 0 ||
      ::write(writer.get(), content.data(), content.size()) !=
          static_cast<ssize_t>(content.size())) {
    throw std::system_error(errno, std::generic_category(), "filling a pipe");
  }
  return reader;
}

Descriptor OpenForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  return Descriptor(fd);
}

std::string PatternedBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Each byte lies in 0..250; with seed 7, i = 36 gives 252 % 251 = 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * seed % 251);
  return bytes;
}

}  // namespace sumbox::test
