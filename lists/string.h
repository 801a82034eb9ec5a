// Characters and strings.
#pragma once

#include <string>

#include "kernel/korvel.h"

extern Handle HdChars[256];  // the shared character bags

int IsString(Handle obj);    // packs a dense list of characters in place
// The text of a value that IsString accepts (the empty list gives the empty
// text); false for any other value.
bool StringValue(Handle v, std::string &text);
void PrintString(Handle s);  // the characters raw, without quotes or escapes
// A new string bag holding a copy of the NUL-terminated text.
Handle NewString(const char *text);
inline const char *StringText(Handle s) { return BagData(s); }
inline int LenString(Handle s) { return int(BagSize(s)) - 1; }
void InitString();
