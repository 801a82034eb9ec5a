// Ranges: three immediate words, the length (at least 2), the first element
// and the increment.
#pragma once

#include "kernel/korvel.h"

int IsRange(Handle obj);
void InitRange();
