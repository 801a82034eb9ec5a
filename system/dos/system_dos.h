// The platform services the DOS layer is written against, in a small layer
// of their own so that the layer builds and runs here: the BIOS key calls of
// the DOS extender's library, answered from the controlling terminal, and
// the program break, moved over the reserved range of the workspace.
#pragma once

#include <cstdint>

namespace dos {

// Opens the keyboard: the controlling terminal "/dev/tty", which reads key
// by key without echo for the rest of the run (Ctrl-C, Ctrl-Z and Ctrl-S are
// keys).  Its modes are given back at every exit, also on a fatal signal.
// Without a controlling terminal there is no keyboard: kbhit sees no key and
// getkey answers the end of input.
void OpenKeyboard();
// The terminal's own modes while a shell command runs, then the keyboard's.
void ReleaseKeyboard();
void TakeKeyboard();

// Whether a key is waiting; cheap, it never waits.
int kbhit();
// The next key, waiting for it: a character code 1..255, 256 plus the PC
// scan code of an extended key, or syKeyEOF when the input has ended.  The
// escape sequences of the cursor and editing keys are read only from bytes
// already waiting: ESC [ A, B, C, D (or ESC O A ... D) give KeyUp, KeyDown,
// KeyRight, KeyLeft; ESC [ H, ESC O H, ESC [ 1 ~ give KeyHome; ESC [ F,
// ESC O F, ESC [ 4 ~ give KeyEnd; ESC [ 3 ~ gives KeyDelete; ESC and a key of
// the three letter rows (a letter in either case, or one of [ ] ; ' \ `) is
// that key with Alt, 256 plus its scan code.  ESC alone is 27.
int getkey();

constexpr int KeyHome = 327, KeyUp = 328, KeyLeft = 331, KeyRight = 333, KeyEnd = 335,
              KeyDown = 336, KeyDelete = 339;

// Moves the program break by increment bytes (never back) and answers the
// old break, or (void *)-1 when the reserved range is used up or its pages
// cannot be had.  Memory behind the break reads as zeros.
void *sbrk(int64_t increment);

}  // namespace dos
