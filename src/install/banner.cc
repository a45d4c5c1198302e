#include "install/banner.h"

// Placeholder.
void AuthorInformation() {}
