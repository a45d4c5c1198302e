#include "core/dispatch.h"
#include "core/output.h"
#include "core/startup.h"

int main(int argc, char** argv) {
  output::RestoreSigpipe();
  ParsedOptions options = StartUp(argc, argv);
  Dispatch(options);
  return 0;
}
