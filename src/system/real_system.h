// The operating system itself: each call goes straight to the C library.
#ifndef SUMBOX_SYSTEM_REAL_SYSTEM_H_
#define SUMBOX_SYSTEM_REAL_SYSTEM_H_

#include "system/system.h"

namespace sumbox {

class RealSystem : public System {
 public:
  void Close(int fd) override;
  void CloseDirectory(DIR* dir) override;
  const char* GetEnv(const char* name) override;

  // What only main() asks, so no test replaces it: the disposition of
  // `signal` set to ignored for the rest of the run.
  static void IgnoreSignal(int signal);
  // Ends the process by `signal` with its default action, whatever the
  // signal's state was at start.  Returns only when it could not.
  static void EndBySignal(int signal);

 protected:
  int RawOpen(const char* path, int flags) override;
  ssize_t RawRead(int fd, void* buf, std::size_t count) override;
  ssize_t RawWrite(int fd, const void* buf, std::size_t count) override;
  int RawFstat(int fd, struct stat* st) override;
  int RawStat(const char* path, struct stat* st) override;
  int RawLstat(const char* path, struct stat* st) override;
  int RawLinkat(int existing_dir, const char* existing, int new_dir, const char* new_path,
                int flags) override;
  char* RawGetcwd(char* buf, std::size_t size) override;
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override;
  int RawPoll(pollfd* fds, nfds_t count, int timeout_ms) override;
  int RawFadvise(int fd, off_t offset, off_t len, int advice) override;
  DIR* RawOpenDirectory(int fd) override;
  dirent* RawReadDirectory(DIR* dir) override;
  int RawSysctl(const int* name, unsigned name_length, void* old, std::size_t* old_length) override;
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_REAL_SYSTEM_H_
