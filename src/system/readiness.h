// Waiting on a descriptor that whoever opened it left non-blocking.
#ifndef SUMBOX_SYSTEM_READINESS_H_
#define SUMBOX_SYSTEM_READINESS_H_

#include "system/system.h"

namespace sumbox {

// Blocks until `fd` can take a write.  False when it cannot be waited for.
bool WaitUntilWritable(System& system, int fd);
// Blocks until `fd` has data or its end to read.  False when it cannot be
// waited for or reports an error instead.
bool WaitUntilReadable(System& system, int fd);

}  // namespace sumbox

#endif  // SUMBOX_SYSTEM_READINESS_H_
