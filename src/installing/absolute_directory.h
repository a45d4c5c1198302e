// Making the installer's directory argument absolute.  Pure: what the system
// says about the current directory comes in through `DirectoryProbe`, so
// every case is testable without changing directory.
#ifndef SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_
#define SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sumbox {

struct DirectoryProbe {
  // Whether the absolute path `pwd` names the same file (device and inode)
  // as "."; false when `pwd` cannot be examined, nothing when "." cannot.
  std::function<std::optional<bool>(const std::string& pwd)> same_file_as_dot;
  // The current directory as the system reports it; nothing when it cannot.
  std::function<std::optional<std::string>()> system_current_directory;
};

// The name of the current directory: `pwd` (the PWD variable, or null) when
// it begins with "/", has no "." or ".." component and names the same file
// as "."; otherwise the system's
// answer.  Nothing when PWD begins with "/" but "." cannot be examined, or
// when the system cannot tell.  PWD is preferred so that a directory entered
// through a symbolic link keeps the name it was entered by.
std::optional<std::string> FindCurrentDirectory(const char* pwd, const DirectoryProbe& probe);

// `arg` cleaned lexically when it begins with "/"; otherwise the current
// directory + "/" + `arg`, cleaned.  The current directory is only looked up
// for a relative `arg`.  Nothing when it cannot be found.
std::optional<std::string> MakeAbsolute(std::string_view arg, const char* pwd,
                                        const DirectoryProbe& probe);

}  // namespace sumbox

#endif  // SUMBOX_INSTALLING_ABSOLUTE_DIRECTORY_H_
