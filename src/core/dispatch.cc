#include "core/dispatch.h"

#include <string>
#include <vector>

#include "core/command_table.h"
#include "core/digest.h"
#include "core/program_name.h"
#include "digest/file_hash.h"
#include "digest/file_list.h"
#include "digest/stdin_digest.h"
#include "install/banner.h"
#include "install/link_installer.h"

std::optional<std::size_t> ChooseCommand(std::string_view program_name,
                                         std::vector<std::string>* operands) {
  if (auto position = FindCommand(program_name)) return position;
  if (operands->empty()) return std::nullopt;
  auto position = FindCommand(operands->front());
  if (position) operands->erase(operands->begin());
  return position;
}

void Dispatch(ParsedOptions& options) {
  if (options.author) {
    AuthorInformation();
    return;
  }
  if (!options.install.empty()) {
    InstallShortcut(options.install);
    return;
  }
  std::vector<std::string>& operands = options.operands;
  const auto position = ChooseCommand(GetFileName(), &operands);
  if (!position) return;

  if (operands.empty()) {
    DigestStandardInput(*position);
    return;
  }
  const std::vector<std::string> paths = GetFileList(operands);
  if (paths.empty()) return;
  Digest digest(*position);  // one state, reset for each file
  for (const std::string& path : paths) FileHash(digest, path);
}
