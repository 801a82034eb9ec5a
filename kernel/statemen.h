// Statement sequences, if, for, while and repeat.
#pragma once

#include "kernel/korvel.h"

extern Handle HdStat;        // the statement or condition being evaluated
extern const char *StrStat;  // the text Error prints in front of it

void InitStat();
