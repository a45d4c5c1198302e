#include "commands/command_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "fake_system.h"

namespace sumbox::test {
namespace {

// Without a recorded executable path, both queries fail with `error`.
class NoRecordSystem : public FakeSystem {
 public:
  explicit NoRecordSystem(int error) : error_(error) {}

 protected:
  ssize_t RawReadlink(const char* path, char* buf, std::size_t size) override {
    if (!executable_path) return Fail();
    EXPECT_STREQ(path, "/proc/self/exe");
    return FakeSystem::RawReadlink(path, buf, size);
  }
  int RawSysctl(const int* name, unsigned name_length, void* old,
                std::size_t* old_length) override {
    if (!executable_path) return Fail();
    return FakeSystem::RawSysctl(name, name_length, old, old_length);
  }

 private:
  int Fail() const {
    errno = error_;
    return -1;
  }
  int error_;
};

TEST(ProgramNameTest, BaseNameWithoutExtension) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/usr/bin/md5sum", "md5sum"},
      {"/opt/sha1sum.exe", "sha1sum"},
      {"/x/a.b.c", "a.b"},
      {"/x/md5sum.", "md5sum"},
      {"/x/.md5sum", ""},
      {"", ""},
      {"/", "/"},
      {"///", "/"},
      {"md5sum", "md5sum"},
      {"/x/md5sum.bak.exe", "md5sum.bak"},
      {"/x/sha256sum//", "sha256sum"},
      {"/dir.d/sha1sum", "sha1sum"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramNameFromPath(c.path), c.name) << c.path;
}

TEST(ReadProgramNameTest, ArgvZeroStandsInOnlyWhenTheSystemCannotTell) {
  const struct {
    std::optional<std::string> recorded;  // nothing: the query fails
    int error;
    const char* invoked_as;
    const char* name;
  } cases[] = {
      {"/usr/bin/sha1sum", 0, "md5sum", "sha1sum"},  // the record wins
      {"/usr/bin/sumbox", 0, "md5sum", "sumbox"},
      {std::nullopt, ENOENT, "/x/md5sum.exe", "md5sum"},  // no /proc
      {std::nullopt, ENAMETOOLONG, "./sha256sum", "sha256sum"},
      {std::nullopt, ENOENT, "", ""},
      {"", 0, "sha1sum", "sha1sum"},  // an empty record tells nothing either
  };
  // Linux's record, and the BSDs' (answered as FakeSystem answers sysctl).
  for (const auto query : {ExecutablePathQuery::kProcSelfExe, ExecutablePathQuery::kNetBsdSysctl,
                           ExecutablePathQuery::kFreeBsdSysctl}) {
    for (const auto& c : cases) {
      NoRecordSystem system(c.error);
      system.executable_path = c.recorded;
      EXPECT_EQ(ReadProgramName(system, c.invoked_as, query), c.name)
          << c.invoked_as << ", query " << static_cast<int>(query);
    }
  }
}

TEST(ChooseCommandTest, ProgramNameFirstThenFirstOperand) {
  const struct {
    const char* program;
    std::vector<std::string> operands;
    const char* chosen;  // null: none
    bool took_first_operand;
  } cases[] = {
      {"sha1sum", {"sha256sum", "a.txt"}, "sha1sum", false},
      {"sumbox", {"sha256sum", "a.txt"}, "sha256sum", true},
      {"sumbox", {"md5sum"}, "md5sum", true},
      {"sumbox", {}, nullptr, false},
      {"sumbox", {"a.txt", "md5sum"}, nullptr, false},
      {"", {"sha3sum512"}, "sha3sum512", true},
      {"md5sum.bak", {}, nullptr, false},
  };
  for (const auto& c : cases) {
    const CommandChoice choice = ChooseCommand(c.program, c.operands);
    EXPECT_EQ(choice.command, c.chosen ? FindCommand(c.chosen) : nullptr) << c.program;
    EXPECT_EQ(choice.took_first_operand, c.took_first_operand) << c.program;
  }
}

}  // namespace
}  // namespace sumbox::test
