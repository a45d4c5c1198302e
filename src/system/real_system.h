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
  CallResult<int> RawOpen(const char* path, int flags) override;
  CallResult<std::size_t> RawRead(int fd, void* buf, std::size_t count) override;
  CallResult<std::size_t> RawWrite(int fd, const void* buf, std::size_t count) override;
  CallResult<struct stat> RawFstat(int fd) override;
  CallResult<struct stat> RawStat(const char* path) override;
  CallResult<struct stat> RawLstat(const char* path) override;
  CallResult<void> RawLinkat(int existing_dir, const char* existing, int new_dir,
                             const char* new_path, int flags) override;
  CallResult<void> RawGetcwd(char* buf, std::size_t size) override;
  CallResult<std::size_t> RawReadlink(const char* path, char* buf, std::size_t size) override;
  CallResult<void> RawSysctl(const int* name, unsigned name_length, void* old,
                             std::size_t* old_length) override;
  CallResult<void> RawFadvise(int fd, off_t offset, off_t len, int advice) override;
  CallResult<DIR*> RawOpenDirectory(int fd) override;
  CallResult<const dirent*> RawReadDirectory(DIR* dir) override;
  CallResult<short> RawPoll(int fd, short events) override;
};

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_REAL_SYSTEM_H_
