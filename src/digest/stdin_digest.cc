#include "digest/stdin_digest.h"

#include <unistd.h>

#include <string>

#include "core/command_table.h"
#include "core/digest.h"
#include "core/output.h"
#include "core/sys.h"
#include "digest/trim.h"

// Placeholder: reads everything into memory.
void DigestStandardInput(std::size_t position) {
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = sys::Read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) return;
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  output::PrintUnit(StrHash(CommandNames[position], TrimWhiteSpace(data)) + "\n");
}
