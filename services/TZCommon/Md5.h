#pragma once

#include "IBase.h"

// MD5 (RFC 1321) helpers exported under their plain C names. Every returned text is 32
// lower-case hex characters (plus NUL) allocated with malloc; the caller frees it. They keep no
// state, so any thread may call them.

// MD5 of the text's bytes up to its NUL; null for a null text.
KS_PLUGIN_EXPORT char* MD5String(char* text);
// MD5 of len bytes at data; null when data is null and len is not 0.
KS_PLUGIN_EXPORT char* MD5BinData(unsigned char* data, unsigned long len);
// MD5 of a file's bytes; null when the file cannot be opened or read.
KS_PLUGIN_EXPORT char* MD5File(const char* path);
// Like MD5String, printed with PrintMD5_CzBk.
KS_PLUGIN_EXPORT char* MD5String_CzBk(char* text);
// Hex text of a 16-byte digest.
KS_PLUGIN_EXPORT char* PrintMD5(const unsigned char digest[16]);
// Hex text of a 16-byte digest whose bytes have their two low bits cleared first.
KS_PLUGIN_EXPORT char* PrintMD5_CzBk(const unsigned char digest[16]);
// Shortens a 32-character hex text in place to its middle 16 characters (positions 8 to 23).
// Any other text, and null, is left unchanged.
KS_PLUGIN_EXPORT void MD5_32_to_16(char* hex);
