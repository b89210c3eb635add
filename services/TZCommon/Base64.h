#pragma once

#include <string>

// Standard Base64 (alphabet A-Z, a-z, 0-9, "+", "/", "=" padding). Stateless: any thread.
namespace Base64 {

// The text's bytes up to its NUL, encoded; empty for a null text.
std::string encode(const char* text);

// The bytes encoded in the text. Decoding stops at the first "=", everything after it is
// ignored. A final group of two or three characters gives one or two bytes; a lone final
// character carries no whole byte and gives none. Spaces, tabs and line ends are skipped; any
// other character outside the alphabet makes the text invalid and the result empty, so a
// damaged text is never turned into wrong bytes.
std::string decode(const char* text);

}  // namespace Base64
