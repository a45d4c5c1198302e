// Thin wrappers over the system calls sumbox makes.
//
// Every call goes through a table of raw functions so tests can inject faults
// (EINTR, EIO, short writes) without touching the real system.  The wrappers
// repeat a call that a signal interrupted; they never print anything.
#ifndef SUMBOX_CORE_SYS_H_
#define SUMBOX_CORE_SYS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace sys {

struct RawCalls {
  int (*open)(const char* path, int flags);
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*link)(const char* existing, const char* new_path);
  char* (*getcwd)(char* buf, size_t size);
  ssize_t (*readlink)(const char* path, char* buf, size_t size);
  int (*fadvise)(int fd, off_t offset, off_t len, int advice);
};

// The table in use; tests replace entries and restore them afterwards.
RawCalls& Raw();
// The real system's table.
const RawCalls& RealCalls();

// Each returns what the system call returns (-1 with errno on failure),
// after repeating it while it fails with EINTR.
int Open(const char* path, int flags);
ssize_t Read(int fd, void* buf, size_t count);
ssize_t Write(int fd, const void* buf, size_t count);
int Close(int fd);  // not repeated: after EINTR the descriptor is gone
int Fstat(int fd, struct stat* st);
int Stat(const char* path, struct stat* st);
int Lstat(const char* path, struct stat* st);
int Link(const char* existing, const char* new_path);
// Advice on how a file will be read, as posix_fadvise: 0 or an error number,
// repeated while that is EINTR.  Where the system takes no advice, 0.
int Fadvise(int fd, off_t offset, off_t len, int advice);

// Blocks until `fd` can take a write (for a descriptor left non-blocking by
// whoever opened it).  False when it cannot be waited for.
bool WaitUntilWritable(int fd);
// Blocks until `fd` has data or its end to read, likewise.  False when it
// cannot be waited for or reports an error instead.
bool WaitUntilReadable(int fd);

// The current directory as the system reports it; false when it cannot.
bool GetCurrentDirectory(std::string* dir);

// The running executable's path as the system records it, asked once with no
// fallback.  Empty when the system cannot tell.  On Linux the " (deleted)"
// that marks an executable removed or replaced since it started is dropped,
// unless an entry named with it exists.
std::string ExecutablePath();

// Appends the names of the entries of the directory at `path`, except "." and
// "..", to `names`.  Returns false when the directory cannot be opened; a
// listing that fails part-way keeps the names read so far and returns true.
bool ListDirectory(const std::string& path, std::vector<std::string>* names);

}  // namespace sys

#endif  // SUMBOX_CORE_SYS_H_
