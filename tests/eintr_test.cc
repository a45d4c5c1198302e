// Interrupted system calls are repeated: each real caller is run in-process
// with one or more calls failing with EINTR a few times, and must give the
// same result as without the interruptions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "digesting/file_digest.h"
#include "digesting/message_digest.h"
#include "expansion/operand_expansion.h"
#include "fake_system.h"
#include "installing/link_installer.h"
#include "interrupting_system.h"
#include "scoped_chdir.h"
#include "system/output.h"
#include "temp_dir.h"
#include "test_values.h"
#include "text/path_clean.h"

namespace sumbox::test {
namespace {

TEST(EintrTest, InstallCommandLinksRepeatsStatusLinkAndCurrentDirectory) {
  TempDir dir;
  dir.WriteFile("exe", "a program");
  dir.MakeDir("bin");
  // The system's name for the directory, which the installer falls back on.
  const std::string bin = std::filesystem::canonical(dir.Path("bin")).string();
  const std::string executable = dir.Path("exe");
  ScopedChdir in_dir(dir.path());
  // PWD unset, and PWD naming another directory than ".": the relative
  // argument is resolved through the current-directory query either way.
  for (const char* pwd : {static_cast<const char*>(nullptr), "/"}) {
    for (const Command& command : kCommands)
      ::unlink((bin + "/" + std::string(command.name)).c_str());

    InterruptingSystem system;
    system.executable_path = executable;
    if (pwd) system.environment["PWD"] = pwd;
    system.stat = Interruptions(2);
    system.getcwd = Interruptions(2);
    system.link = Interruptions(2);
    Output out(system);
    EXPECT_TRUE(InstallCommandLinks(system, out, "bin").ok());

    std::string expected;
    for (const Command& command : kCommands) {
      const std::string path = bin + "/" + std::string(command.name);
      expected += "为 " + path + "\t<<===>>\t" + executable + " 创建了硬链接\n";
      struct stat made {
      }, target{};
      EXPECT_EQ(::lstat(path.c_str(), &made), 0) << path;
      ASSERT_EQ(::stat(executable.c_str(), &target), 0);
      EXPECT_EQ(made.st_ino, target.st_ino) << path;
    }
    const char* label = pwd ? pwd : "(unset)";
    EXPECT_EQ(system.stdout_text, expected) << "PWD " << label;
    ExpectInterrupted(system.stat, 2, "stat");
    ExpectInterrupted(system.getcwd, 2, "getcwd");
    ExpectInterrupted(system.link, 2, "link");
  }
}

}  // namespace
}  // namespace sumbox::test
