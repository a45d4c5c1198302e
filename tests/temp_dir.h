// A scratch directory for a test, and the files and bytes that fill it.
#ifndef SUMBOX_TESTS_TEMP_DIR_H_
#define SUMBOX_TESTS_TEMP_DIR_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace sumbox::test {

// A fresh directory, removed with everything in it on destruction.  Its path
// is absolute and free of symbolic links, as the system reports it.
class TempDir {
 public:
  // Under TMPDIR, or /tmp when that is unset or empty.
  TempDir();
  // Under the existing directory `base`.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Path(const std::string& relative) const;
  // Writes a file (parent directories are created).
  void WriteFile(const std::string& relative, const std::string& content) const;
  void MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

// The directory TempDir() is made in.
std::string DefaultTempBase();

// Reads a whole file; empty on failure.
std::string ReadFile(const std::string& path);

// Creates or truncates the file at `path` and writes `content` to it in one
// write; throws when that fails.
void WriteWholeFile(const std::string& path, const std::string& content);

// A descriptor the test owns, closed with it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// The reading end of a pipe that holds all of `content` and whose writer has
// gone; throws when `content` does not fit in a pipe.
Descriptor PipeHolding(std::string_view content);

// `path` opened for reading; throws when it cannot be.
Descriptor OpenForReading(const std::string& path);

// `size` bytes of every value but a few, in a pattern that `seed` varies.
std::string PatternedBytes(std::size_t size, unsigned seed = 7);

}  // namespace sumbox::test

#endif  // SUMBOX_TESTS_TEMP_DIR_H_
