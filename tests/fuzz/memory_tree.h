// A file system held in memory behind System, for a fuzz target that lists
// a new tree for every input without touching the disk.  It answers what
// expanding operands asks: opening a directory, its stream of entries (real
// dirent records, "." and ".." first), the status of a path with and without
// following a final symbolic link, and closing both; every other call is a
// broken invariant.  Paths resolve as the kernel resolves them: symbolic
// links in any component (a final one unless it is not to be followed, or is
// followed by "/"), ".." physically, ELOOP after 40 links.
#ifndef SUMBOX_TESTS_FUZZ_MEMORY_TREE_H_
#define SUMBOX_TESTS_FUZZ_MEMORY_TREE_H_

#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/system.h"

namespace sumbox::fuzz {

class MemoryTree : public System {
 public:
  enum class Kind { kFile, kDirectory, kLink };
  // How a directory answers when it is opened and read.
  enum class Listing {
    kReadable,
    kUnreadable,    // open for reading fails with EACCES; it can be passed through
    kFailsPartWay,  // after ".", ".." and its first entry, reading fails with EIO
  };
  static constexpr int kRoot = 0;  // "/"

  MemoryTree();
  ~MemoryTree() override;
  MemoryTree(const MemoryTree&) = delete;
  MemoryTree& operator=(const MemoryTree&) = delete;

  // Each adds an entry `name` to the directory `parent` and returns it, or
  // -1 when `name` cannot be an entry's name or `parent` has one by it.
  int AddFile(int parent, std::string_view name);
  int AddDirectory(int parent, std::string_view name, Listing listing = Listing::kReadable);
  // A symbolic link whose text is `target`, which may lead nowhere.
  int AddLink(int parent, std::string_view name, std::string target);

  // Relative paths are taken from `directory`.
  void SetCurrentDirectory(int directory) { cwd_ = directory; }
  // Makes the tree as it is now what Reset() returns to, with room for
  // `most_added` entries more.
  void MarkBase(std::size_t most_added);
  // Drops what was added since MarkBase(); nothing may be open.
  void Reset();

  Kind kind(int node) const { return nodes_[node].kind; }
  Listing listing(int node) const { return nodes_[node].listing; }
  int parent(int node) const { return nodes_[node].parent; }
  std::size_t size() const { return nodes_.size(); }
  // The entries of a directory, in the order a stream hands them on.
  const std::vector<int>& children(int directory) const { return nodes_[directory].children; }
  const std::string& name(int node) const { return nodes_[node].name; }
  // The absolute path of `node`, and a path to it from `directory` that
  // climbs with ".." and descends by names.
  std::string AbsolutePath(int node) const;
  std::string RelativePath(int directory, int node) const;

  // What `path` leads to, or the error number of the kernel's answer.
  struct Resolved {
    int node = -1;
    int error = 0;
  };
  Resolved Resolve(std::string_view path, bool follow_final) const;

  // Descriptors and directory streams open now.
  int open_descriptors() const { return open_descriptors_; }
  int open_streams() const { return open_streams_; }

  // Limits the work one expansion may ask for: past `opens` opens, or
  // `entries` entries read, every open fails with EMFILE and every read with
  // ENOMEM, which ends the expansion at once.  Restarts the count.
  void SetBudget(long opens, long entries);
  bool BudgetSpent() const { return spent_; }

  void Close(int fd) override;
  void CloseDirectory(DIR* dir) override;
  const char* GetEnv(const char* name) override;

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

 private:
  struct Node {
    std::string name;
    Kind kind;
    Listing listing = Listing::kReadable;
    int parent;
    std::vector<int> children;
    // The hash of each child's name, side by side, so that a lookup scans
    // them in one run of memory and compares few names.
    std::vector<std::uint64_t> child_hashes;
    std::string target;  // of a link
  };
  struct Stream;

  int Add(int parent, std::string_view name, Node node);
  // The entry `name` of `directory`, or -1.
  int Find(int directory, std::string_view name) const;
  struct stat StatOf(int node) const;
  CallResult<struct stat> StatPath(const char* path, bool follow_final) const;
  // The node of an open descriptor, or -1.
  int NodeOf(int fd) const;
  bool Spend(long* left);

  std::vector<Node> nodes_;
  std::size_t base_nodes_ = 0;
  std::vector<std::size_t> base_children_;
  int cwd_ = kRoot;
  std::vector<int> descriptors_;  // the node of descriptor kFirstFd + i, or -1
  std::vector<std::unique_ptr<Stream>> streams_;
  int open_descriptors_ = 0;
  int open_streams_ = 0;
  long opens_left_ = 0;
  long entries_left_ = 0;
  bool spent_ = false;
  mutable std::vector<std::string_view> pending_;  // Resolve()'s components still to walk
};

}  // namespace sumbox::fuzz

#endif  // SUMBOX_TESTS_FUZZ_MEMORY_TREE_H_
