#include "system/directory_listing.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fault_injector.h"
#include "temp_dir.h"

namespace sumbox::test {
namespace {

TEST(ListDirectoryTest, HandsOnAllButDotAndDotDotAndStopsWhenAsked) {
  TempDir dir;
  // Only "." and ".." are left out, not every name that starts with a dot.
  const std::vector<std::string> names = {"...", "..a", ".x", "a", "b", "c"};
  for (const std::string& name : names) dir.WriteFile(name, "");
  FaultInjector system;  // no fault: it only counts what is opened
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
  EXPECT_EQ(system.streams_opened(), 2);
  EXPECT_EQ(system.Unclosed(), "");
}

// A directory that cannot be opened, made a stream of, or read to its end
// contributes nothing, and running out of descriptors or memory stops the
// run; either way no descriptor or stream is left open.
TEST(ListDirectoryTest, AFailureToOpenOrReadGivesNothingOrStopsAndLeavesNothingOpen) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.WriteFile(name, "");
  const std::string& path = dir.path();
  const std::string open_failed = "cannot open " + path + ": ";
  const struct {
    Call call;
    int error;
    int at;               // the attempt that fails
    std::string message;  // the failure, or "" when the directory is unavailable
  } cases[] = {
      {Call::kOpen, EMFILE, 1, open_failed + "Too many open files"},
      {Call::kOpen, ENFILE, 1, open_failed + "Too many open files in system"},
      {Call::kOpen, ENOMEM, 1, open_failed + "Cannot allocate memory"},
      {Call::kOpen, EACCES, 1, ""},
      {Call::kOpenDirectory, EACCES, 1, ""},
      {Call::kOpenDirectory, ENOMEM, 1, open_failed + "Cannot allocate memory"},
      {Call::kOpenDirectory, EMFILE, 1, open_failed + "Too many open files"},
      {Call::kReadDirectory, EIO, 1, ""},
      {Call::kReadDirectory, EIO, 3, ""},  // part-way
      {Call::kReadDirectory, ENOMEM, 3, "cannot list " + path + ": Cannot allocate memory"},
  };
  for (const auto& c : cases) {
    FaultInjector system;
    const FaultId fault = system.Inject({.call = c.call, .error = c.error, .at = c.at});
    Expected<Listing> listing =
        ListDirectory(system, path.c_str(), [](std::string_view) { return true; });
    const std::string label =
        std::string(CallName(c.call)) + " " + std::to_string(c.at) + " " + std::strerror(c.error);
    EXPECT_EQ(system.Injected(fault), 1) << label;
    if (c.message.empty()) {
      ASSERT_TRUE(listing.ok()) << label << ": " << listing.TakeStatus().message();
      EXPECT_EQ(*listing, Listing::kUnavailable) << label;
    } else {
      ASSERT_FALSE(listing.ok()) << label;
      EXPECT_EQ(listing.TakeStatus().message(), c.message) << label;
    }
    EXPECT_EQ(IsResourceExhaustion(c.error), !c.message.empty()) << label;
    EXPECT_EQ(system.descriptors_opened(), c.call == Call::kOpen ? 0 : 1) << label;
    EXPECT_EQ(system.Unclosed(), "") << label;
  }
}

}  // namespace
}  // namespace sumbox::test
