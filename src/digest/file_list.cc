#include "digest/file_list.h"

// Placeholder: operands are taken as they are.
std::vector<std::string> GetFileList(const std::vector<std::string>& operands) { return operands; }
