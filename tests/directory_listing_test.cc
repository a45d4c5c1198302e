#include "system/directory_listing.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_system.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

TEST(ListDirectoryTest, TellsWhyItCouldNotOpenAndStopsWhenAsked) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, "");
  FakeSystem system;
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
    system.open = [error](const char*, int) {
      errno = error;
      return -1;
    };
    Expected<Listing> opened =
        ListDirectory(system, dir.path().c_str(), [](std::string_view) { return true; });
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
    FakeSystem system;
    int opened = -1;
    std::vector<int> closed;
    system.open = [&](const char* path, int flags) {
      return opened = system.PassOpen(path, flags);
    };
    system.open_directory = [&](int) -> DIR* {
      errno = error;
      return nullptr;
    };
    system.close = [&](int fd) {
      closed.push_back(fd);
      system.PassClose(fd);
    };
    (void)ListDirectory(system, dir.path().c_str(), [](std::string_view) { return true; });
    EXPECT_EQ(closed, std::vector<int>{opened}) << std::strerror(error);
  }
}

}  // namespace
}  // namespace sumbox::test
