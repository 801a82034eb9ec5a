// The reader: turns the scanner's tokens into the expression and statement
// bags that the evaluator walks.
#pragma once

#include "kernel/korvel.h"

// Reads one top-level statement; 0 when there is none (an empty statement,
// the end of input, or a syntax error).
Handle ReadIt();
// After an error has unwound: the reader's state between statements.
void ResetReader();
