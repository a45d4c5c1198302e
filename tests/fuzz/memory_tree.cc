/*
 * Serves file-system calls from a tree held in memory: nodes sit in one vector and are named by
 * their index, with the root first, and each directory keeps its children's indexes beside hashes
 * of their names. Resolve() walks paths for opens and stats, descriptors map back to nodes through
 * a slot table, and a directory stream takes over the descriptor it was opened on, so closing the
 * stream closes that too. MarkBase() records a base tree, and Reset() cuts back to it between
 * inputs once every descriptor and stream is closed. SetBudget() caps opens and listed entries,
 * and calls that operands never need abort.
 */
#include "memory_tree.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "fuzz_util.h"

namespace sumbox::fuzz {
namespace {

// Descriptors are numbered from here, far from any the process has.
constexpr int kFirstFd = 1 << 20;
// Resolve returns ELOOP once more than this many links have been followed in one path, links met
// inside link targets included.
constexpr int kMaxLinks = 40;  // as Linux follows

// Find() compares this hash before the name, so most other children are passed over without a
// string compare; equal hashes still compare names, so a collision cannot mix children up.
std::uint64_t HashOf(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

// Rejects any name that Resolve would not read back as one component, and any name too long for a
// dirent.
bool CanBeName(std::string_view name) {
  return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos;
}

// Pushes the components of `path` onto `pending` so that the first is last.
// Walks the bytes itself: the string_view members it would call are the
// copies instrumented for the code under test, whose comparisons the fuzzer
// would trace and learn from.
void PushComponents(std::string_view path, std::vector<std::string_view>* pending) {
  const char* const first = path.data();
  const char* end = first + path.size();
  // Empty components are skipped, so "a//b/" pushes "b" then "a", leaving "a" on top, and a
  // leading or final "/" adds nothing.
  while (end != first) {
    const char* begin = end;
    while (begin != first && begin[-1] != '/') --begin;
    if (begin != end) pending->emplace_back(begin, static_cast<std::size_t>(end - begin));
    if (begin == first) break;
    end = begin - 1;
  }
}

}  // namespace

// A directory stream: the node listed, the descriptor it took over, and
// where it is.
struct MemoryTree::Stream {
  int node = -1;
  int fd = -1;
  std::size_t next = 0;  // 0 ".", 1 "..", then the children
  bool open = false;
  // RawReadDirectory hands out a pointer to this, so each read overwrites the entry from the one
  // before.
  dirent entry{};
};

MemoryTree::MemoryTree() {
  // The root is its own parent, so ".." at the root stays at the root, both in Resolve and in a
  // listing.
  nodes_.push_back(Node{"/", Kind::kDirectory, Listing::kReadable, kRoot, {}, {}, {}});
  // What an input makes is freed before the next one, and what lasts is
  // made here, so that no input looks to the fuzzer as if it leaked.
  pending_.reserve(std::size_t{1} << 14);
  descriptors_.reserve(64);
  // RawOpenDirectory adds more only when all of these are open; each is reached through its
  // unique_ptr, so its address stays fixed as the vector grows.
  for (int i = 0; i < 4; ++i) streams_.push_back(std::make_unique<Stream>());
}

MemoryTree::~MemoryTree() = default;

// Returns the new index, or -1 for a parent that is not a directory, a bad name or a name already
// there; children and child_hashes grow together, so the same position in both describes one
// child.
int MemoryTree::Add(int parent, std::string_view name, Node node) {
  if (nodes_[parent].kind != Kind::kDirectory || !CanBeName(name)) return -1;
  if (Find(parent, name) >= 0) return -1;
  node.name = name;
  node.parent = parent;
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back(std::move(node));
  nodes_[parent].children.push_back(index);
  nodes_[parent].child_hashes.push_back(HashOf(name));
  return index;
}

int MemoryTree::AddFile(int parent, std::string_view name) {
  return Add(parent, name, Node{{}, Kind::kFile, Listing::kReadable, 0, {}, {}, {}});
}

int MemoryTree::AddDirectory(int parent, std::string_view name, Listing listing) {
  return Add(parent, name, Node{{}, Kind::kDirectory, listing, 0, {}, {}, {}});
}

int MemoryTree::AddLink(int parent, std::string_view name, std::string target) {
  return Add(parent, name, Node{{}, Kind::kLink, Listing::kReadable, 0, {}, {}, std::move(target)});
}

// A linear scan in the order the children were added.
int MemoryTree::Find(int directory, std::string_view name) const {
  const std::uint64_t hash = HashOf(name);
  const Node& parent = nodes_[directory];
  for (std::size_t i = 0; i < parent.child_hashes.size(); ++i) {
    if (parent.child_hashes[i] == hash && nodes_[parent.children[i]].name == name) {
      return parent.children[i];
    }
  }
  return -1;
}

// Reserving room for most_added more nodes, and as many more children per directory, lets an input
// grow the tree within capacity made here rather than allocating its own.
void MemoryTree::MarkBase(std::size_t most_added) {
  base_nodes_ = nodes_.size();
  base_children_.clear();
  nodes_.reserve(base_nodes_ + most_added);
  for (Node& node : nodes_) {
    base_children_.push_back(node.children.size());
    if (node.kind == Kind::kDirectory) {
      node.children.reserve(node.children.size() + most_added);
      node.child_hashes.reserve(node.children.size() + most_added);
    }
  }
}

// Added children are trimmed by count, which works because Add only appends them after the base
// ones; an open descriptor could still name a dropped node, so any that are open abort the run.
void MemoryTree::Reset() {
  FUZZ_CHECK(open_descriptors_ == 0 && open_streams_ == 0);
  nodes_.resize(base_nodes_);
  for (std::size_t i = 0; i < base_nodes_; ++i) {
    nodes_[i].children.resize(base_children_[i]);
    nodes_[i].child_hashes.resize(base_children_[i]);
  }
}

std::string MemoryTree::AbsolutePath(int node) const {
  if (node == kRoot) return "/";
  std::string path;
  // Prepends "/name" from the node up, so b under a gives "/a/b".
  for (; node != kRoot; node = nodes_[node].parent) path.insert(0, "/" + nodes_[node].name);
  return path;
}

std::string MemoryTree::RelativePath(int directory, int node) const {
  // The ancestors of each, itself first; the path climbs to the nearest
  // common one and descends from there.
  const auto chain = [&](int n) {
    std::vector<int> up = {n};
    while (n != kRoot) up.push_back(n = nodes_[n].parent);
    return up;
  };
  const std::vector<int> from = chain(directory);
  const std::vector<int> to = chain(node);
  std::size_t common = 0;  // how many ancestors, from the root, both have
  while (common < from.size() && common < to.size() &&
         from[from.size() - 1 - common] == to[to.size() - 1 - common]) {
    ++common;
  }
  std::string path;
  for (std::size_t i = common; i < from.size(); ++i) path += "../";
  // Descends from the common ancestor's child down to the node: for directory /a/b and node /a/c,
  // from is [b,a,root] and to is [c,a,root], so common is 2 and the result is "../c".
  for (std::size_t i = to.size() - common; i-- > 0;) path += nodes_[to[i]].name + "/";
  if (path.empty()) return ".";
  path.pop_back();
  return path;
}

// pending_ is a stack whose top is the next component; a link's target goes on top of what is
// left, so it is walked before the rest of the path.
MemoryTree::Resolved MemoryTree::Resolve(std::string_view path, bool follow_final) const {
  if (path.empty()) return {-1, ENOENT};
  // PATH_MAX counts the terminating NUL, so a path of PATH_MAX bytes is already too long.
  if (path.size() >= PATH_MAX) return {-1, ENAMETOOLONG};
  // A final "/" asks for a directory, through a final link too.
  const bool directory_only = path.back() == '/';
  follow_final = follow_final || directory_only;
  pending_.clear();
  PushComponents(path, &pending_);
  int at = path[0] == '/' ? kRoot : cwd_;
  int links = 0;
  while (!pending_.empty()) {
    const std::string_view component = pending_.back();
    pending_.pop_back();
    // Checked before "." as well, so "file/." fails with ENOTDIR.
    if (nodes_[at].kind != Kind::kDirectory) return {-1, ENOTDIR};
    if (component == ".") continue;
    if (component == "..") {
      at = nodes_[at].parent;
      continue;
    }
    if (component.size() > NAME_MAX) return {-1, ENAMETOOLONG};
    const int found = Find(at, component);
    if (found < 0) return {-1, ENOENT};
    const Node& entry = nodes_[found];
    // A final link with follow_final false is not followed and becomes the result itself.
    if (entry.kind == Kind::kLink && (follow_final || !pending_.empty())) {
      if (++links > kMaxLinks) return {-1, ELOOP};
      if (entry.target.empty()) return {-1, ENOENT};
      // Its text is walked from the directory that holds it.
      PushComponents(entry.target, &pending_);
      // A relative target is walked from at, the directory that holds the link.
      if (!entry.target.empty() && entry.target[0] == '/') at = kRoot;
      continue;
    }
    at = found;
  }
  // Checked after every link has been followed, so a final "/" after a link to a file fails here.
  if (directory_only && nodes_[at].kind != Kind::kDirectory) return {-1, ENOTDIR};
  return {at, 0};
}

void MemoryTree::SetBudget(long opens, long entries) {
  opens_left_ = opens;
  entries_left_ = entries;
  spent_ = false;
}

// Once either budget runs out, spent_ stays set and both refuse until SetBudget(): with opens at
// 1, the first open succeeds, the second fails, and then entry reads fail too.
bool MemoryTree::Spend(long* left) {
  if (*left <= 0) spent_ = true;
  if (spent_) return false;
  --*left;
  return true;
}

struct stat MemoryTree::StatOf(int node) const {
  struct stat result {};
  struct stat* st = &result;
  const Node& n = nodes_[node];
  st->st_dev = 1;
  // Index plus one keeps inode 0 unused; RawReadDirectory uses the same numbering, so a listing
  // and a stat agree.
  st->st_ino = static_cast<ino_t>(node) + 1;
  st->st_nlink = 1;
  switch (n.kind) {
    case Kind::kFile:
      st->st_mode = S_IFREG | 0644;
      break;
    case Kind::kDirectory:
      st->st_mode = S_IFDIR | (n.listing == Listing::kUnreadable ? 0311 : 0755);
      break;
    case Kind::kLink:
      st->st_mode = S_IFLNK | 0777;
      st->st_size = static_cast<off_t>(n.target.size());
      break;
  }
  return result;
}

int MemoryTree::NodeOf(int fd) const {
  const long i = static_cast<long>(fd) - kFirstFd;
  // A descriptor out of range or in a freed slot gives -1.
  if (i < 0 || i >= static_cast<long>(descriptors_.size())) return -1;
  return descriptors_[static_cast<std::size_t>(i)];
}

CallResult<int> MemoryTree::RawOpen(const char* path, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0) FUZZ_FAIL("an open to write");
  // The budget is spent before the path is resolved, so opens that fail still count.
  if (!Spend(&opens_left_)) return CallError{EMFILE};
  const Resolved resolved = Resolve(path, (flags & O_NOFOLLOW) == 0);
  if (resolved.error != 0) return CallError{resolved.error};
  const Node& node = nodes_[resolved.node];
  if (node.kind == Kind::kLink) return CallError{ELOOP};  // only with O_NOFOLLOW
  if ((flags & O_DIRECTORY) != 0 && node.kind != Kind::kDirectory) return CallError{ENOTDIR};
  if (node.kind == Kind::kDirectory && node.listing == Listing::kUnreadable)
    return CallError{EACCES};
  // The lowest free slot is reused, so closing a descriptor and opening again gives the same
  // number back.
  auto free_slot = std::find(descriptors_.begin(), descriptors_.end(), -1);
  if (free_slot == descriptors_.end()) free_slot = descriptors_.insert(free_slot, -1);
  *free_slot = resolved.node;
  ++open_descriptors_;
  return kFirstFd + static_cast<int>(free_slot - descriptors_.begin());
}

void MemoryTree::Close(int fd) {
  if (NodeOf(fd) < 0) FUZZ_FAIL("a descriptor closed that is not open");
  descriptors_[static_cast<std::size_t>(fd - kFirstFd)] = -1;
  --open_descriptors_;
}

CallResult<DIR*> MemoryTree::RawOpenDirectory(int fd) {
  const int node = NodeOf(fd);
  // The stream takes the descriptor over; the caller must leave it to CloseDirectory(), since a
  // second Close() aborts.
  if (node < 0) return CallError{EBADF};
  if (nodes_[node].kind != Kind::kDirectory) return CallError{ENOTDIR};
  auto free_stream = std::find_if(streams_.begin(), streams_.end(),
                                  [](const std::unique_ptr<Stream>& s) { return !s->open; });
  if (free_stream == streams_.end()) {
    free_stream = streams_.insert(free_stream, std::make_unique<Stream>());
  }
  Stream& stream = **free_stream;
  stream.node = node;
  stream.fd = fd;
  stream.next = 0;
  stream.open = true;
  ++open_streams_;
  // Never looked into: only handed back to this system.
  return reinterpret_cast<DIR*>(&stream);
}

CallResult<const dirent*> MemoryTree::RawReadDirectory(DIR* dir) {
  auto* stream = reinterpret_cast<Stream*>(dir);
  const Node& node = nodes_[stream->node];
  // Wraps around while next is below 2, but it is only read once next is 2 or more.
  const std::size_t child = stream->next - 2;  // after "." and ".."
  if (stream->next >= 2) {
    // Such a directory lists its first child and then fails from the second on.
    if (node.listing == Listing::kFailsPartWay && child >= 1) return CallError{EIO};
    // The end is found before the entry budget is spent, so reaching it costs nothing; with
    // children x and y the reads give ".", "..", "x", "y" and then null.
    if (child >= node.children.size()) return static_cast<const dirent*>(nullptr);  // the end
  }
  if (!Spend(&entries_left_)) return CallError{ENOMEM};
  dirent& entry = stream->entry;
  int shown = stream->node;
  const char* name = ".";
  if (stream->next == 1) {
    shown = node.parent;
    name = "..";
  } else if (stream->next >= 2) {
    shown = node.children[child];
    name = nodes_[shown].name.c_str();
  }
  ++stream->next;
  entry.d_ino = static_cast<ino_t>(shown) + 1;
  entry.d_off = static_cast<off_t>(stream->next);
  entry.d_reclen = sizeof entry;
  switch (nodes_[shown].kind) {
    case Kind::kFile:
      entry.d_type = DT_REG;
      break;
    case Kind::kDirectory:
      entry.d_type = DT_DIR;
      break;
    case Kind::kLink:
      entry.d_type = DT_LNK;
      break;
  }
  // CanBeName keeps every child's name to NAME_MAX bytes, so with its NUL it fits d_name.
  std::memcpy(entry.d_name, name, std::strlen(name) + 1);
  return static_cast<const dirent*>(&entry);
}

void MemoryTree::CloseDirectory(DIR* dir) {
  auto* stream = reinterpret_cast<Stream*>(dir);
  // The pointer is matched against the known streams before anything in it is read.
  const bool known =
      std::any_of(streams_.begin(), streams_.end(),
                  [&](const std::unique_ptr<Stream>& s) { return s.get() == stream; });
  if (!known || !stream->open) FUZZ_FAIL("a directory stream closed that is not open");
  stream->open = false;
  --open_streams_;
  Close(stream->fd);  // the stream took it over
}

CallResult<struct stat> MemoryTree::RawFstat(int fd) {
  const int node = NodeOf(fd);
  if (node < 0) return CallError{EBADF};
  return StatOf(node);
}

// follow_final is what sets stat apart from lstat: only stat follows a final link.
CallResult<struct stat> MemoryTree::StatPath(const char* path, bool follow_final) const {
  const Resolved resolved = Resolve(path, follow_final);
  if (resolved.error != 0) return CallError{resolved.error};
  return StatOf(resolved.node);
}

CallResult<struct stat> MemoryTree::RawStat(const char* path) { return StatPath(path, true); }

CallResult<struct stat> MemoryTree::RawLstat(const char* path) { return StatPath(path, false); }

// Returns null for every name, so no environment variable is ever seen as set.
const char* MemoryTree::GetEnv(const char* /*name*/) { return nullptr; }

// Expanding operands asks for none of these.

CallResult<std::size_t> MemoryTree::RawRead(int /*fd*/, void* /*buf*/, std::size_t /*count*/) {
  // Fail() never returns, so none of these needs a value to return.
  FUZZ_FAIL("a read");
}
CallResult<std::size_t> MemoryTree::RawWrite(int /*fd*/, const void* /*buf*/,
                                             std::size_t /*count*/) {
  FUZZ_FAIL("a write");
}
CallResult<void> MemoryTree::RawLinkat(int /*existing_dir*/, const char* /*existing*/,
                                       int /*new_dir*/, const char* /*new_path*/, int /*flags*/) {
  FUZZ_FAIL("a link made");
}
CallResult<void> MemoryTree::RawGetcwd(char* /*buf*/, std::size_t /*size*/) {
  FUZZ_FAIL("the current directory asked");
}
CallResult<std::size_t> MemoryTree::RawReadlink(const char* /*path*/, char* /*buf*/,
                                                std::size_t /*size*/) {
  FUZZ_FAIL("a link read");
}
CallResult<void> MemoryTree::RawSysctl(const int* /*name*/, unsigned /*name_length*/, void* /*old*/,
                                       std::size_t* /*old_length*/) {
  FUZZ_FAIL("a sysctl");
}
CallResult<void> MemoryTree::RawFadvise(int /*fd*/, off_t /*offset*/, off_t /*len*/,
                                        int /*advice*/) {
  FUZZ_FAIL("advice on a read");
}
CallResult<short> MemoryTree::RawPoll(int /*fd*/, short /*events*/) { FUZZ_FAIL("a wait"); }

}  // namespace sumbox::fuzz
