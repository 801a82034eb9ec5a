// The line editor for the keyboard streams *stdin* and *errin*: motion,
// kills and yank, numeric counts, a history shared by all calls, completion
// of identifiers and record names, and a one-line display that scrolls
// sideways and is updated by difference.
//
// A line never grows beyond the caller's buffer: text that does not fit is
// kept, the line so far is handed out as a piece without its line end (as a
// long line of a file is), and the next call goes on editing with the kept
// text on a fresh line.  The escape sequences of the terminal's cursor and
// editing keys are read whole and mapped to the editor's commands.
#include <cstring>
#include <initializer_list>

#include "kernel/idents.h"
#include "system/system.h"

namespace {

// ---- state kept across calls -----------------------------------------------
// The accepted lines, newest first, each ending in '\n'.  Text goes only into
// indexes 0..8189; index 8189 is '\n' after every insertion, so a remnant of
// the oldest line still ends in '\n', and 8190, 8191 stay NUL.
char syHistory[8192];
char *syHi = syHistory;  // browse position of Ctrl-N: a line start or the end
char yank[512];
int syCTRO = 0;  // pending work of Ctrl-O: odd fetch the next line, even accept
int syStopTime = 0;

// Text typed beyond the last piece handed out, and the cursor in it: the
// next line read from the same terminal begins with it.
char syPending[2048];
int syPendingLen = 0, syPendingPos = 0;
FILE *syPendingFile = nullptr;
// The terminal whose last piece had no line end: the line read next goes on
// with that line.
FILE *syContinued = nullptr;

// ---- keys --------------------------------------------------------------------
constexpr int Ctr(char c) { return c & 0x1f; }
constexpr int KeyEsc = 27, KeyQuote = 22, KeyUniv = 21, KeyDel = 127;
constexpr int Meta = 256, Quoted = 512;
// Commands of terminal keys that no control key names: delete the character
// under the cursor (never the end of input), and a sequence with no meaning.
constexpr int KeyDelChar = 1024, KeyBadSequence = 1025;
constexpr int PrefixMetaQuote = -1, PrefixDigit = -2;
constexpr int MaxCount = 1 << 20;  // keeps every count and Ctrl-O's work in range

bool IsWord(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Upper and lower case meta letters name the same command; an unbound one
// still inserts the letter as typed.
int Fold(int c) { return c >= Meta + 'A' && c <= Meta + 'Z' ? c + 32 : c; }

bool IsKill(int c) {
  c = Fold(c);
  return c == Ctr('K') || c == Ctr('X') || c == Meta + 'd' || c == Meta + KeyDel;
}

char *HistEnd() { return syHistory + strlen(syHistory); }

// The start of the line after the one at p, or end (the end of the text).
char *NextLine(char *p, char *end) {
  char *nl = static_cast<char *>(memchr(p, '\n', size_t(end - p)));
  return nl != nullptr ? nl + 1 : end;
}

// The start of the line before p (p > syHistory).
char *PrevLine(char *p) {
  char *q = p - 1;
  while (q > syHistory && q[-1] != '\n') q--;
  return q;
}

enum Result { Continue, Stop, Accept, EndOfInput, Piece };

struct Editor {
  char *line;
  int room;  // characters the line may hold, leaving room for '\n' and NUL
  int fid;
  int len = 0, pos = 0;
  char *h = syHistory;
  int prev = 0;
  char shown[512];
  int termcol = 0;
  char out[1024];
  int nout = 0;
  bool split = false;  // the line is full: it goes out as a piece after this command
  int pushback = -1;   // a key that ended a broken escape sequence, read next

  // ---- echo, collected and written in one go --------------------------------
  void Put(int c) {
    if (nout + 2 > int(sizeof out)) Flush();
    if (syWindow && c == '@') out[nout++] = '@';
    out[nout++] = char(c);
  }
  void Flush() {
    if (nout > 0) syEchoBytes(out, size_t(nout), fid);
    nout = 0;
  }
  void Echos(const char *text) {
    Flush();
    syEchos(text, fid);
  }
  void Bell() { Put(7); }

  // ---- editing primitives ----------------------------------------------------
  bool Insert(const char *text, int n) {
    if (split || n > room - len) return Overflow(text, n);
    memmove(line + pos + n, line + pos, size_t(len - pos + 1));
    memcpy(line + pos, text, size_t(n));
    len += n;
    pos += n;
    return true;
  }
  // The insertion does not fit: the text after the cursor and the insertion
  // are kept for the next line, the text before the cursor goes out.
  bool Overflow(const char *text, int n) {
    if (!split) {
      split = true;
      syPendingFile = syBuf[fid].file;
      syPendingLen = len - pos;
      memcpy(syPending, line + pos, size_t(syPendingLen));
      syPendingPos = 0;
      len = pos;
      line[len] = '\0';
    }
    if (n > int(sizeof syPending) - syPendingLen) {
      Bell();
      return false;
    }
    memmove(syPending + syPendingPos + n, syPending + syPendingPos, size_t(syPendingLen - syPendingPos));
    memcpy(syPending + syPendingPos, text, size_t(n));
    syPendingLen += n;
    syPendingPos += n;
    return true;
  }
  // Fills the line from the front of the kept text.  Answers Piece when more
  // is kept than the line holds: this part goes out at once.
  Result TakePending() {
    int k = syPendingLen < room ? syPendingLen : room;
    memcpy(line + len, syPending, size_t(k));
    len += k;
    line[len] = '\0';
    memmove(syPending, syPending + k, size_t(syPendingLen - k));
    syPendingLen -= k;
    if (syPendingLen > 0) {
      syPendingPos = syPendingPos > k ? syPendingPos - k : 0;
      pos = len;
      return Piece;
    }
    pos = syPendingPos;
    syPendingPos = 0;
    syPendingFile = nullptr;
    return Continue;
  }

  void Delete(int from, int to) {
    memmove(line + from, line + to, size_t(len - to + 1));
    len -= to - from;
    if (pos > to) pos -= to - from;
    else if (pos > from) pos = from;
  }
  void Kill(int from, int to, bool front) {
    if (!IsKill(prev)) yank[0] = '\0';
    int cap = int(sizeof yank) - 1;
    int old = int(strlen(yank));
    int n = to - from;
    if (front) {
      int take = n < cap ? n : cap;
      int keep = old < cap - take ? old : cap - take;
      memmove(yank + take, yank, size_t(keep));
      memcpy(yank, line + from, size_t(take));
      yank[take + keep] = '\0';
    } else {
      int take = n < cap - old ? n : cap - old;
      memcpy(yank + old, line + from, size_t(take));
      yank[old + take] = '\0';
    }
    Delete(from, to);
    pos = from;
  }
  int BackWord(int p) {
    if (p == 0) return 0;
    p--;
    while (p > 0 && !(!IsWord(line[p - 1]) && IsWord(line[p]))) p--;
    return p;
  }
  bool WordEnd(int p) { return p >= len || (IsWord(line[p - 1]) && !IsWord(line[p])); }
  int ForwardWord(int p) {
    if (p == len) return len;
    p++;
    while (!WordEnd(p)) p++;
    return p;
  }
  void ChangeCase(bool upper) {
    if (pos == len) return;
    do {
      char &c = line[pos];
      if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
      if (!upper && c >= 'A' && c <= 'Z') c = char(c + 32);
      pos++;
    } while (!WordEnd(pos));
  }

  // ---- history -----------------------------------------------------------------
  bool Matches(const char *p) {
    for (int i = 0; i < pos; i++)
      if (p[i] == '\n' || p[i] == '\0' || p[i] != line[i]) return false;
    return true;
  }
  // Replaces the text from the cursor on by the rest of the history line at
  // p, or deletes it when p is null.
  void Fetch(const char *p) {
    len = pos;
    if (p != nullptr) {
      const char *rest = p + pos;
      int n = int(strcspn(rest, "\n"));
      if (n > room - pos) n = room - pos;
      memcpy(line + pos, rest, size_t(n));
      len += n;
    }
    line[len] = '\0';
  }
  void Previous() {
    char *end = HistEnd();
    char *found = nullptr;
    for (char *p = h; p < end; p = NextLine(p, end))
      if (Matches(p)) {
        found = p;
        break;
      }
    Fetch(found);
    h = found != nullptr ? NextLine(found, end) : syHistory;
    syHi = h;
  }
  void Next() {
    char *end = HistEnd();
    char *found = nullptr;
    char *p = nullptr;
    if (syHi != syHistory) {
      char *start = PrevLine(syHi);
      if (start != syHistory) p = start;
    } else if (end > syHistory) {
      p = end;
    }
    while (p != nullptr && p != syHistory) {
      p = PrevLine(p);
      if (Matches(p)) {
        found = p;
        break;
      }
    }
    Fetch(found);
    h = found != nullptr ? NextLine(found, end) : syHistory;
    syHi = h;
  }
  void Oldest() {
    pos = 0;
    char *end = HistEnd();
    Fetch(end > syHistory ? PrevLine(end) : nullptr);
    h = end;
    syHi = h;
  }

  // ---- completion ------------------------------------------------------------
  void Redraw() {
    Echos(syPrompt);
    memset(shown, ' ', sizeof shown);
    termcol = 0;
    if (fid == 0) syWinPut(0, "@i", "");
    else if (fid == 2) syWinPut(2, "@e", "");
  }
  void List(const char *prefix, int plen, int rec, bool withPrefix) {
    char name[CompletionBufferSize];
    strcpy(name, prefix);
    Flush();
    syWinPut(fid, "@c", "");
    if (withPrefix) {
      Echos("\n    ");
      Echos(name);
    }
    while (completion(name, plen, rec, int(sizeof name))) {
      Echos("\n    ");
      Echos(name);
    }
    Echos("\n");
    Redraw();
  }
  Result Complete() {
    if (pos == 0 || !IsWord(line[pos - 1])) return Insert("\t", 1) ? Continue : Stop;
    int start = pos;
    while (start > 0 && IsWord(line[start - 1])) start--;
    int plen = pos - start;
    int rec = start > 0 && line[start - 1] == '.';
    if (plen >= CompletionBufferSize) {
      Bell();
      return Continue;
    }
    char prefix[CompletionBufferSize], name[CompletionBufferSize], common[CompletionBufferSize];
    memcpy(prefix, line + start, size_t(plen));
    prefix[plen] = '\0';
    strcpy(name, prefix);
    if (iscomplete(name, plen, rec)) {
      if (prev == '\t') List(prefix, plen, rec, true);
      else Bell();
      return Continue;
    }
    if (!completion(name, plen, rec, int(sizeof name))) {
      if (prev == '\t') {
        Flush();
        syWinPut(fid, "@c", "");
        Echos("\n    identifier has no completions\n");
        Redraw();
      } else {
        Bell();
      }
      return Continue;
    }
    // The longest common beginning of the rest of every completion.
    strcpy(common, name + plen);
    int n = int(strlen(common));
    while (n > 0 && completion(name, plen, rec, int(sizeof name))) {
      int k = 0;
      while (k < n && name[plen + k] == common[k]) k++;
      n = k;
    }
    if (n > 0) return Insert(common, n) ? Continue : Stop;
    if (prev == '\t') List(prefix, plen, rec, false);
    else Bell();
    return Continue;
  }

  // ---- display -----------------------------------------------------------------
  void MoveTo(int col) {
    while (termcol < col) Put(shown[termcol++]);
    while (termcol > col) {
      Put('\b');
      termcol--;
    }
  }
  void Update() {
    int w = SyNrCols - syNrchar - 2;
    if (w < 8) w = 8;  // a long prompt leaves the line a minimal window
    if (w > 500) w = 500;
    char img[512];
    memset(img, ' ', sizeof img);
    int col = 0, curcol = -1, i = 0;
    for (; i <= len; i++) {
      if (i == pos) curcol = col;
      if (i == len) break;
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (c >= 32 && c < 127) {
        img[col++] = char(c);
      } else if (c == '\t') {
        do img[col++] = ' ';
        while ((col + syNrchar) % 8 != 0 && col < w + 8);
      } else if (c < 32 || c == 127) {
        img[col++] = '^';
        img[col++] = c == 127 ? '?' : char(c + 64);
      } else {
        img[col++] = '\\';
        img[col++] = char('0' + (c >> 6));
        img[col++] = char('0' + ((c >> 3) & 7));
        img[col++] = char('0' + (c & 7));
      }
      if (col >= w) {
        if (curcol >= 0) {
          i++;
          break;
        }
        char last[5];
        memcpy(last, img + col - 5, 5);
        memset(img, ' ', sizeof img);
        img[0] = '$';
        memcpy(img + 1, last, 5);
        col = 6;
      }
    }
    int hidden = len - i;
    if (hidden >= 2) {
      img[w] = '$';
    } else if (hidden == 1) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      img[w] = (c >= 32 && c < 127) ? char(c) : '$';
    }
    // A wide character at the right edge is cut at the screen's last column.
    memset(img + w + 2, ' ', sizeof img - size_t(w + 2));
    for (int c = 0; c < int(sizeof img); c++) {
      if (img[c] == shown[c]) continue;
      MoveTo(c);
      Put(img[c]);
      shown[c] = img[c];
      termcol = c + 1;
    }
    MoveTo(curcol);
    Flush();
  }

  // ---- keys and commands -------------------------------------------------------
  int ReadKey(int &count) {
    if (pushback >= 0) {
      int key = pushback;
      pushback = -1;
      return key;
    }
    if (syCTRO % 2 == 1) {
      syCTRO--;
      return Ctr('N');
    }
    if (syCTRO != 0) {
      count = syCTRO / 2;
      return Ctr('O');
    }
    return syGetch(fid);
  }
  int ReadCommand(int &count) {
    count = 1;
    int prefix = 0;
    int key = ReadKey(count);
    for (;;) {
      if (key == syKeyEOF) return syKeyEOF;
      bool digit = key >= '0' && key <= '9';
      bool pre = key == KeyQuote || key == KeyEsc || key == KeyUniv;
      if (prefix == 0 && pre) {
        prefix = key;
      } else if (prefix == KeyEsc && key == KeyQuote) {
        prefix = PrefixMetaQuote;
      } else if (prefix == KeyEsc && digit) {
        count = key - '0';
        prefix = PrefixDigit;
      } else if (prefix == KeyEsc && key == '[') {
        return ReadCsi();
      } else if (prefix == KeyEsc && key == 'O') {
        // ESC O and a letter: a cursor key in application mode; otherwise
        // the meta prefix with 'O', and the key after it on its own.
        int next = syGetch(fid);
        if ((next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z')) return KeyOfSs3(next);
        pushback = next;
        return Meta + key;
      } else if (prefix == KeyUniv && pre) {
        count = count * 4 < MaxCount ? count * 4 : MaxCount;
        prefix = key;
      } else if (prefix == KeyUniv && digit) {
        count = key - '0';
        prefix = PrefixDigit;
      } else if (prefix == PrefixDigit && pre) {
        prefix = key;
      } else if (prefix == PrefixDigit && digit) {
        count = count < MaxCount / 10 ? count * 10 + (key - '0') : MaxCount;
      } else {
        break;
      }
      key = ReadKey(count);
    }
    switch (prefix) {
      case KeyQuote: return Quoted + key;
      case PrefixMetaQuote: return Quoted + (key | 0x80);
      case KeyEsc: return Meta + key;
      case KeyUniv: count = count * 4 < MaxCount ? count * 4 : MaxCount; return key;
      default: return key;
    }
  }

  // ---- escape sequences of the terminal's keys -------------------------------
  // After ESC '[': parameter bytes, intermediate bytes and a final byte.  A
  // byte outside these ends the sequence as one without meaning and is read
  // again as a key of its own.
  int ReadCsi() {
    char params[16];
    int n = 0;
    bool plain = true;  // no intermediate bytes and parameters that fit
    for (;;) {
      int key = syGetch(fid);
      if (key >= 0x30 && key <= 0x3f && plain) {
        if (n + 1 < int(sizeof params)) params[n++] = char(key);
        else plain = false;
      } else if (key >= 0x20 && key <= 0x3f) {
        plain = false;
      } else if (key >= 0x40 && key <= 0x7e) {
        params[n] = '\0';
        return plain ? KeyOfCsi(params, key) : KeyBadSequence;
      } else {
        pushback = key;
        return KeyBadSequence;
      }
    }
  }
  static bool Same(const char *a, const char *b) { return strcmp(a, b) == 0; }
  static int KeyOfCsi(const char *p, int final) {
    bool none = Same(p, "") || Same(p, "1");
    bool ctrl = Same(p, "1;5") || Same(p, "5");
    switch (final) {
      case 'A': return none ? Ctr('P') : KeyBadSequence;
      case 'B': return none ? Ctr('N') : KeyBadSequence;
      case 'C': return none ? Ctr('F') : ctrl ? Meta + 'f' : KeyBadSequence;
      case 'D': return none ? Ctr('B') : ctrl ? Meta + 'b' : KeyBadSequence;
      case 'H': return none ? Ctr('A') : KeyBadSequence;
      case 'F': return none ? Ctr('E') : KeyBadSequence;
      case '~':
        if (Same(p, "1") || Same(p, "7")) return Ctr('A');
        if (Same(p, "4") || Same(p, "8")) return Ctr('E');
        if (Same(p, "3")) return KeyDelChar;
        return KeyBadSequence;
      default: return KeyBadSequence;
    }
  }
  // After ESC 'O' (the cursor keys in application mode).
  static int KeyOfSs3(int final) {
    switch (final) {
      case 'A': return Ctr('P');
      case 'B': return Ctr('N');
      case 'C': return Ctr('F');
      case 'D': return Ctr('B');
      case 'H': return Ctr('A');
      case 'F': return Ctr('E');
      default: return KeyBadSequence;
    }
  }

  Result Run(int c, int left) {
    switch (Fold(c)) {
      case Ctr('A'): pos = 0; break;
      case Ctr('B'): if (pos > 0) pos--; break;
      case Ctr('E'): pos = len; break;
      case Ctr('F'): if (pos < len) pos++; break;
      case Meta + 'b': pos = BackWord(pos); break;
      case Meta + 'f': pos = ForwardWord(pos); break;
      case Ctr('D'):
        if (len == 0 && pos == 0 && syCTRD) return EndOfInput;
        if (pos < len) Delete(pos, pos + 1);
        break;
      case Ctr('H'):
      case KeyDel:
        if (pos > 0) Delete(pos - 1, pos);
        break;
      case KeyDelChar:
        if (pos < len) Delete(pos, pos + 1);
        break;
      case KeyBadSequence: Bell(); break;
      case Ctr('K'): Kill(pos, len, false); break;
      case Ctr('X'): pos = 0; Kill(0, len, false); break;
      case Meta + 'd': Kill(pos, ForwardWord(pos), false); break;
      case Meta + KeyDel: Kill(BackWord(pos), pos, true); break;
      case Ctr('Y'):
        if (!Insert(yank, int(strcspn(yank, "\n")))) return Stop;
        break;
      case Ctr('T'):
        if (pos > 0) {
          if (pos == len) pos--;
          if (pos > 0) {
            char t = line[pos - 1];
            line[pos - 1] = line[pos];
            line[pos] = t;
            pos++;
          }
        }
        break;
      case Meta + 'u': ChangeCase(true); break;
      case Meta + 'l': ChangeCase(false); break;
      case Meta + 'c':
        while (pos < len && !IsWord(line[pos])) pos++;
        if (pos < len && line[pos] >= 'a' && line[pos] <= 'z') line[pos] = char(line[pos] - 32);
        if (pos < len) pos++;
        ChangeCase(false);
        break;
      case Ctr('L'):
        if (!Insert(syHistory, int(strcspn(syHistory, "\n")))) return Stop;
        break;
      case Ctr('P'): Previous(); break;
      case Ctr('N'): Next(); break;
      case Meta + '<': Oldest(); break;
      case Meta + '>':
        len = pos = 0;
        line[0] = '\0';
        h = syHi = syHistory;
        break;
      case Ctr('R'): {
        int key = syGetch(fid);
        for (int p = pos - 1; p >= 0; p--)
          if (static_cast<unsigned char>(line[p]) == key) {
            pos = p;
            break;
          }
        break;
      }
      case Ctr('S'): {
        int key = syGetch(fid);
        for (int p = pos + 1; p < len; p++)
          if (static_cast<unsigned char>(line[p]) == key) {
            pos = p;
            break;
          }
        break;
      }
      case '\t': return Complete();
      case Ctr('J'):
      case Ctr('M'): return Accept;
      case Ctr('O'): syCTRO = 2 * left + 1; return Accept;
      case Meta + Ctr('L'):
        Put('\n');
        Echos(syPrompt);
        memset(shown, ' ', sizeof shown);
        termcol = 0;
        break;
      default: {
        char ch = char(c & 0xff);
        if (!Insert(&ch, 1)) return Stop;
      }
    }
    return Continue;
  }
};

}  // namespace

int syEditLine(char *line, int length, int fid) {
  syStopTime = SyTime();
  Editor ed;
  ed.line = line;
  ed.room = length - 2;
  ed.fid = fid;
  line[0] = '\0';
  memset(ed.shown, ' ', sizeof ed.shown);
  FILE *file = syBuf[fid].file;
  // A line that goes on after a piece: no prompt to remove, no history line.
  bool continued = syContinued == file;
  Result r = Continue;
  if (syPendingLen > 0 && syPendingFile == file) {
    r = ed.TakePending();
    if (r == Continue) ed.Update();
  }
  while (r == Continue || r == Stop) {
    int count;
    int c = ed.ReadCommand(count);
    if (c == syKeyEOF) {
      // The input has ended or failed: the line typed so far is the last.
      r = ed.len > 0 ? Accept : EndOfInput;
      break;
    }
    for (int k = 0; k < count; k++) {
      r = ed.Run(c, count - k - 1);
      ed.prev = c;
      if (r != Continue) break;
    }
    if (ed.split) r = Piece;
    if (r == Continue || r == Stop) ed.Update();
  }
  if (r == Piece) {
    // The full line goes out without its line end; when the kept text
    // begins at the cursor's start of the line, the line is filled from it.
    if (ed.len == 0) ed.TakePending();
    ed.pos = ed.len;
    ed.Update();
  } else if (r == Accept) {
    ed.pos = ed.len;
    line[ed.len++] = '\n';
    line[ed.len] = '\0';
  } else {
    ed.len = 0;
    line[0] = '\0';
  }
  syContinued = r == Piece ? file : nullptr;
  ed.Put('\r');
  ed.Put('\n');
  ed.Flush();

  int n = ed.len > 8189 ? 8189 : ed.len;
  if (n > 0 && r == Accept && !continued) {
    memmove(syHistory + n, syHistory, size_t(8190 - n));
    memcpy(syHistory, line, size_t(n));
    syHistory[8189] = '\n';
    syHistory[8190] = syHistory[8191] = '\0';
    if (syHi != syHistory) {
      syHi += n;
      if (syHi > syHistory + 8190) syHi = syHistory + 8190;
    }
  }
  if (ed.len > 0) syWinPut(fid, "@r", line);
  else syWinPut(fid, "@x", "");

  // Lines copied from the screen with their prompt are read without it.
  for (const char *prompt : {"zem> ", "brk> ", "> "}) {
    int p = int(strlen(prompt));
    // (a piece keeps at least one character: an empty one would end the input)
    if (!continued && strncmp(line, prompt, size_t(p)) == 0 && (r != Piece || ed.len > p)) {
      memmove(line, line + p, size_t(ed.len - p + 1));
      ed.len -= p;
    }
  }
  if (syLineEdit == 1) syStopraw(fid);
  syStartTime += SyTime() - syStopTime;
  return ed.len > 0 ? ed.len : -1;
}

// ---- line reads ----------------------------------------------------------------
int SyFgetsLen(char *line, int length, int fid) {
  if (fid < 0 || fid > 15 || syBuf[fid].file == nullptr) {
    if (length > 0) line[0] = '\0';
    return -1;
  }
  if (fid != 0 && fid != 2) return syReadLine(syBuf[fid].file, line, length);
  if (syLineEdit == 0 || length < 2 || (syLineEdit == 1 && !syStartraw(fid))) {
    int64_t stop = SyTime();
    // A terminal may deliver more after an end of input.
    clearerr(syBuf[fid].file);
    int n = syReadLine(syBuf[fid].file, line, length);
    syStartTime += SyTime() - stop;
    return n;
  }
  return syEditLine(line, length, fid);
}

char *SyFgets(char *line, int length, int fid) {
  return SyFgetsLen(line, length, fid) < 0 ? nullptr : line;
}
