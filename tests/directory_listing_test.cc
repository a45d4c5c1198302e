#include "system/directory_listing.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fake_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

// Fails every open with `error`.
class OpenFails : public FakeSystem {
 public:
  explicit OpenFails(int error) : error_(error) {}

 protected:
  int RawOpen(const char*, int) override {
    errno = error_;
    return -1;
  }

 private:
  int error_;
};

// Fails the making of every directory stream with `error`, and records the
// descriptors it opened and closed.
class StreamFails : public FakeSystem {
 public:
  explicit StreamFails(int error) : error_(error) {}

  std::vector<int> opened, closed;

  void Close(int fd) override {
    closed.push_back(fd);
    RealSystem::Close(fd);
  }

 protected:
  int RawOpen(const char* path, int flags) override {
    const int fd = RealSystem::RawOpen(path, flags);
    opened.push_back(fd);
    return fd;
  }
  DIR* RawOpenDirectory(int) override {
    errno = error_;
    return nullptr;
  }

 private:
  int error_;
};

TEST(ListDirectoryTest, HandsOnAllButDotAndDotDotStopsWhenAskedAndTellsWhyNot) {
  TempDir dir;
  // Only "." and ".." are left out, not every name that starts with a dot.
  const std::vector<std::string> names = {"...", "..a", ".x", "a", "b", "c"};
  for (const std::string& name : names) dir.WriteFile(name, "");
  FakeSystem system;
  std::vector<std::string> all;
  const Expected<Listing> whole =
      ListDirectory(system, dir.path().c_str(), [&](std::string_view name) {
        all.emplace_back(name);
        return true;
      });
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(*whole, Listing::kListed);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, names);

  std::vector<std::string> seen;
  const Expected<Listing> listing =
      ListDirectory(system, dir.path().c_str(), [&](std::string_view name) {
        seen.emplace_back(name);
        return seen.size() < 2;
      });
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(*listing, Listing::kListed);
  EXPECT_EQ(seen.size(), 2u);  // never ".", "..", nor a third name
  for (const std::string& name : seen) EXPECT_TRUE(name != "." && name != "..") << name;

  for (const int error : {EMFILE, ENFILE, ENOMEM, EACCES}) {
    OpenFails failing(error);
    Expected<Listing> opened =
        ListDirectory(failing, dir.path().c_str(), [](std::string_view) { return true; });
    if (IsResourceExhaustion(error)) {
      ASSERT_FALSE(opened.ok()) << error;
      EXPECT_EQ(opened.TakeStatus().message(),
                "cannot open " + dir.path() + ": " + std::strerror(error));
    } else {
      ASSERT_TRUE(opened.ok()) << error;
      EXPECT_EQ(*opened, Listing::kUnavailable);
    }
    EXPECT_EQ(IsResourceExhaustion(error), error != EACCES) << error;
  }
}

TEST(ListDirectoryTest, ADirectoryStreamThatCannotBeMadeLeavesNoDescriptorOpen) {
  TempDir dir;
  for (const int error : {EACCES, ENOMEM}) {
    StreamFails system(error);
    (void)ListDirectory(system, dir.path().c_str(), [](std::string_view) { return true; });
    ASSERT_EQ(system.opened.size(), 1u) << std::strerror(error);
    EXPECT_EQ(system.closed, system.opened) << std::strerror(error);
  }
}

}  // namespace
}  // namespace sumbox::test
