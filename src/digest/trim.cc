/*
 * IsWhiteSpace reports no code point as white space, and TrimWhiteSpace returns its input
 * unchanged.
 */
#include "digest/trim.h"

// Placeholder.
bool IsWhiteSpace(char32_t) { return false; }
std::string_view TrimWhiteSpace(std::string_view data) { return data; }
