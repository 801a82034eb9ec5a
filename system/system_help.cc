// The part of the help browser that both layers share.  A help request names
// a topic: a section found by (abbreviated) title in the table of contents
// "manual.toc", or one of the fixed pages (welcome page, tables of chapters
// and sections, copyright); an index request searches "manual.idx".  Section
// texts are read from the chapter files of the manual's LaTeX sources and
// turned into plain text on the fly; the output is paged on the terminal.
//
// Every manual file is outside input: each line is parsed with bounds, and a
// line that lacks what the format promises is refused, never read past.

#include "system/system_help.h"

char syLastTopics[16][64] = {"Welcome to Zem"};
short syLastIndex = 0;

namespace {

// Base names of the chapter files in chapter order, read from "manual.tex" at
// the first section shown.
char syChapnames[kHelpNrChapters][kHelpChapnameSize];

// Lines shown since the last pause of the pager.
int syHelpLines;

const char syCopyrightLine[] = "Copyright (C) 2026 The Zem Authors\n";

// ---- small string helpers --------------------------------------------------

bool syIsDigit(char c) { return '0' <= c && c <= '9'; }

bool syIsLetter(char c) { return ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z'); }

// Characters that differ at most in bit 5: letters without regard to case.
bool syHelpSame(char a, char b) {
  return ((static_cast<unsigned char>(a) ^ static_cast<unsigned char>(b)) & ~0x20) == 0;
}

bool syStartsWith(const char *line, const char *prefix) {
  while (*prefix != '\0') {
    if (*line++ != *prefix++) return false;
  }
  return true;
}

// Copies src up to the first stop character, the line end or the end of src
// into dst (size bytes), cut to fit; answers whether the stop character ended it.
bool syCopyUpTo(char *dst, int size, const char *src, char stop) {
  int n = 0;
  while (*src != '\0' && *src != stop && *src != '\n') {
    if (n < size - 1) dst[n++] = *src;
    src++;
  }
  dst[n] = '\0';
  return *src == stop;
}

// A growing output line that never overruns its buffer.
struct SyHelpText {
  char buf[kHelpLineSize + 16];
  int len;
  void clear() { len = 0; buf[0] = '\0'; }
  void put(char c) {
    if (len < static_cast<int>(sizeof buf) - 1) {
      buf[len++] = c;
      buf[len] = '\0';
    }
  }
  void puts(const char *s) {
    while (*s != '\0') put(*s++);
  }
  bool endsInBlank() const { return len > 0 && buf[len - 1] == ' '; }
  // Makes the text end in a line end, also when the line lacked one.
  void endLine() {
    if (len > 0 && buf[len - 1] == '\n') return;
    if (len == static_cast<int>(sizeof buf) - 1) len--;
    buf[len] = '\0';
    put('\n');
  }
};

// ---- the table of contents -----------------------------------------------------

// Reads digits, saturating far beyond any table size.
int syReadNumber(const char **p) {
  int n = 0;
  while (syIsDigit(**p)) {
    if (n < 100000000) n = n * 10 + (**p - '0');
    (*p)++;
  }
  return n;
}

// Parses one line of "manual.toc"; answers false for a line of another form.
bool syHelpParseToc(const char *line, SyTocLine *entry) {
  const char *p = line;
  while (*p != '\0' && !syIsDigit(*p)) p++;
  if (*p == '\0') return false;
  entry->chapter = syReadNumber(&p);
  entry->dotted = *p == '.';
  if (entry->dotted) p++;
  entry->section = syReadNumber(&p);
  if (*p == '}') p++;
  if (entry->chapter == 0 || !syIsLetter(*p)) return false;
  return syCopyUpTo(entry->title, sizeof entry->title, p, '}');
}

void syHelpTocGarbage(int fid) { syHelpMessage("contentsline is garbage in 'manual.toc'", fid); }

enum { kNoMatch, kPartial, kExact };

// Compares a topic with a title: letters without regard to case; a blank in the
// topic, or its end, skips a title character and makes the match partial.
int syHelpMatch(const char *topic, const char *title) {
  bool partial = false;
  while (*title != '\0') {
    if (*topic == '\0') {
      partial = true;
      title++;
    } else if (syHelpSame(*topic, *title)) {
      topic++;
      title++;
    } else if (*topic == ' ') {
      partial = true;
      title++;
    } else {
      return kNoMatch;
    }
  }
  if (*topic != '\0') return kNoMatch;
  return partial ? kPartial : kExact;
}

void syAppendMatch(char *matches, const char *title) {
  int len = SyStrlen(matches);
  if (len > 0 && len < kHelpMatchSize - 1) {
    matches[len++] = '\n';
    matches[len] = '\0';
  }
  SyStrncat(matches, title, kHelpMatchSize - 1 - len);
}

// ---- section texts -------------------------------------------------------------

int syHelpChapterNames(int fid) {
  int file = syHelpOpen(SyHelpTex, "manual", fid);
  if (file == -1) return 0;
  char line[kHelpLineSize];
  int n = 0;
  while (n < kHelpNrChapters && SyFgets(line, sizeof line, file) != nullptr) {
    if (syStartsWith(line, "\\Include{")) {
      syCopyUpTo(syChapnames[n], kHelpChapnameSize, line + 9, '}');
      n++;
    }
  }
  SyFclose(file);
  return 1;
}

enum { kText, kMath, kVerbatim, kComment };

// Drops a character of the LaTeX source: it reappears as a blank at the next
// blank, so columns of tables stay aligned.
void syHelpDrop(SyHelpText *out, int *pending) {
  if (out->endsInBlank()) out->put(' ');
  else (*pending)++;
}

// Turns one line of a section into plain text; the state lives for the section.
void syHelpConvert(const char *line, int *state, SyHelpText *out) {
  out->clear();
  int pending = 0;
  for (int i = 0; line[i] != '\0'; i++) {
    char c = line[i];
    bool escaped = i > 0 && line[i - 1] == '\\';
    bool outside = *state != kVerbatim;
    if (c == '\\' && outside) {
      syHelpDrop(out, &pending);
    } else if ((c == '{' || c == '}') && !escaped && outside) {
      if (*state == kMath) out->put(c == '{' ? '(' : ')');
      else syHelpDrop(out, &pending);
    } else if (c == '$' && !escaped && outside) {
      syHelpDrop(out, &pending);
      if (*state == kMath) *state = kText;
      else if (*state == kText) *state = kMath;
    } else if (c == ' ' && outside) {
      out->put(' ');
      for (; pending > 0; pending--) out->put(' ');
    } else if (c == '|' && (!escaped || *state == kVerbatim || *state == kComment)) {
      *state = (*state == kVerbatim || *state == kComment) ? kText : kVerbatim;
      pending++;
    } else if (c == '#') {
      if (*state == kVerbatim) *state = kComment;
      out->put(c);
    } else if (c == '\n') {
      if (*state == kComment) *state = kVerbatim;
      out->put(c);
    } else if ((c == '>' || c == '=') && escaped) {
      pending++;
    } else {
      out->put(c);
    }
  }
  // the last line of a file may lack its line end; a comment still ends there
  if (*state == kComment) *state = kVerbatim;
  out->endLine();
}

// ---- index ---------------------------------------------------------------------

// The text of an index line: from column 12 on, empty for a shorter line.
const char *syIndexText(const char *line) {
  for (int i = 0; i < 12; i++) {
    if (line[i] == '\0') return line + i;
  }
  return line + 12;
}

// Whether the word occurs in the text (to its line end), letters without
// regard to case.
bool syIndexFind(const char *word, const char *text) {
  int wordLen = SyStrlen(word);
  int textLen = 0;
  while (text[textLen] != '\0' && text[textLen] != '\n') textLen++;
  for (int start = 0; start + wordLen <= textLen; start++) {
    int k = 0;
    while (k < wordLen && syHelpSame(word[k], text[start + k])) k++;
    if (k == wordLen) return true;
  }
  return false;
}

}  // namespace

// ---- output and pager ------------------------------------------------------------

void syCopyCut(char *dst, int size, const char *src) {
  dst[0] = '\0';
  SyStrncat(dst, src, size - 1);
}

void syHelpMessage(const char *text, int fid) {
  syHelpPuts("Help: ", fid);
  syHelpPuts(text, fid);
}

int syHelpMore(int fid, int paging) {
  if (syHelpLines != SyNrRows || !paging) {
    syHelpLines++;
    return 1;
  }
  static const char erase[] =
      "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
      "                          "
      "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";
  syHelpPuts("    -- <space> for more --", fid);
  int key = syGetch(fid);
  syHelpPuts(erase, fid);
  if (key == 'q' || key == syKeyEOF || key < 0) {  // q, or the terminal has gone
    syHelpPuts("\n", fid);
    return 0;
  }
  if (key == '\r' || key == '\n') {
    syHelpLines = SyNrRows;
  } else {
    syHelpLines = 3;
  }
  return 1;
}

// ---- the table of contents -------------------------------------------------------

int syHelpFindSection(const char *topic, int direction, int fid, SyTocLine *result, char *matches) {
  matches[0] = '\0';
  int toc = syHelpOpen(SyHelpToc, "manual", fid);
  if (toc == -1) return -1;
  SyTocLine current, previous, chapter;
  bool havePrevious = false, haveChapter = false;
  char line[kHelpLineSize];
  int count = 0;
  while (SyFgets(line, sizeof line, toc) != nullptr) {
    if (!syHelpParseToc(line, &current)) {
      syHelpTocGarbage(fid);
      SyFclose(toc);
      return -2;
    }
    int match = syHelpMatch(topic, current.title);
    if (match == kExact) {
      const char *limit = nullptr;
      if (direction == 0) {
        *result = current;
      } else if (direction == -1) {
        if (havePrevious) *result = previous;
        else limit = "the last section is the first one\n";
      } else if (direction == -2) {
        if (haveChapter) *result = chapter;
        else limit = "the last section is the first one\n";
      } else {
        for (;;) {
          if (SyFgets(line, sizeof line, toc) == nullptr) {
            limit = direction == 1 ? "the last section is the last one\n"
                                   : "the last section is in the last chapter\n";
            break;
          }
          if (!syHelpParseToc(line, result)) {
            syHelpTocGarbage(fid);
            SyFclose(toc);
            return -2;
          }
          if (direction == 1 || !result->dotted) break;
        }
      }
      SyFclose(toc);
      if (limit != nullptr) {
        syHelpMessage(limit, fid);
        return -3;
      }
      return 1;
    }
    if (match == kPartial) {
      *result = current;
      count++;
      syAppendMatch(matches, current.title);
    }
    previous = current;
    havePrevious = true;
    if (current.section == 0) {
      chapter = current;
      haveChapter = true;
    }
  }
  SyFclose(toc);
  return count;
}

bool syHelpContents(bool sections, int fid, int paging) {
  int toc = syHelpOpen(SyHelpToc, "manual", fid);
  if (toc == -1) return false;
  syHelpHeader(sections ? "Table of Sections" : "Table of Chapters", "Table of Contents", fid);
  syHelpLines = 2;
  char line[kHelpLineSize];
  SyTocLine entry;
  SyHelpText out;
  bool whole = true;
  while (SyFgets(line, sizeof line, toc) != nullptr) {
    if (!syHelpParseToc(line, &entry)) {
      syHelpTocGarbage(fid);
      whole = false;
      break;
    }
    if (entry.section != 0 && !sections) continue;
    if (!syHelpMore(fid, paging)) break;
    out.clear();
    out.puts(entry.section != 0 ? "        " : "    ");
    out.puts(entry.title);
    out.put('\n');
    syHelpPuts(out.buf, fid);
  }
  SyFclose(toc);
  return whole;
}

// ---- section texts -----------------------------------------------------------------

void syHelpShowSection(int chapter, int section, char *chapterTitle, const char *title, int fid, int paging) {
  if (syChapnames[0][0] == '\0' && !syHelpChapterNames(fid)) return;
  if (chapter < 1 || chapter > kHelpNrChapters || syChapnames[chapter - 1][0] == '\0') {
    // the table of contents names a chapter that "manual.tex" does not list
    syHelpMessage("'manual.tex' names no chapter file for '", fid);
    syHelpPuts(title, fid);
    syHelpPuts("'\n", fid);
    return;
  }
  const char *base = syChapnames[chapter - 1];
  int file = syHelpOpen(SyHelpChapter, base, fid);
  if (file == -1) return;

  char heading[kHelpTitleSize];
  syCopyCut(heading, sizeof heading, section != 0 ? "\\Section{" : "\\Chapter{");
  SyStrncat(heading, title, kHelpTitleSize - 1 - SyStrlen(heading));
  int headingLen = SyStrlen(heading);

  char line[kHelpLineSize];
  bool found = false;
  while (SyFgets(line, sizeof line, file) != nullptr) {
    if (syStartsWith(line, "\\Chapter{")) syCopyUpTo(chapterTitle, kHelpTitleSize, line + 9, '}');
    if (syStartsWith(line, heading) && line[headingLen] == '}') {
      found = true;
      break;
    }
  }
  if (!found) {
    syHelpNoSection(title, base, fid);
    SyFclose(file);
    return;
  }

  syHelpRemember(title);
  syHelpHeader(title, chapterTitle, fid);
  syHelpLines = 2;
  int state = kText;
  SyHelpText out;
  while (SyFgets(line, sizeof line, file) != nullptr) {
    if (syStartsWith(line, "\\index{") || syStartsWith(line, "\\newpage") ||
        syStartsWith(line, "\\begin{") || syStartsWith(line, "\\end{"))
      continue;
    if (syStartsWith(line, "%%%%%%%%%%%%%%%%")) break;
    if (line[0] == '%') continue;
    if (!syHelpMore(fid, paging)) break;
    if (syStartsWith(line, "\\vspace{")) {
      syHelpPuts("\n", fid);
    } else {
      syHelpConvert(line, &state, &out);
      syHelpPuts("    ", fid);
      syHelpPuts(out.buf, fid);
    }
  }
  SyFclose(file);
}

// ---- index and copyright -----------------------------------------------------------

void syHelpIndex(const char *word, int fid, int paging) {
  int file = syHelpOpen(SyHelpIndexFile, "manual", fid);
  if (file == -1) return;
  syHelpHeader(word, "Index", fid);
  syHelpLines = 2;
  char line[kHelpLineSize];
  char entry[kHelpLineSize];
  bool haveEntry = false;
  SyHelpText out;
  while (SyFgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '%') {
      bool more;
      do {
        more = SyFgets(line, sizeof line, file) != nullptr;
      } while (more && line[0] == '%');
      if (!more) {
        syHelpPuts("Help: index file is garbage\n", fid);
        SyFclose(file);
        return;
      }
      syCopyUpTo(entry, sizeof entry, syIndexText(line), '}');
      haveEntry = true;
    }
    if (!haveEntry) continue;
    const char *text = syIndexText(line);
    if (!syIndexFind(word, text)) continue;
    if (!syHelpMore(fid, paging)) break;
    out.clear();
    out.puts("    ");
    out.puts(entry);
    if (!syStartsWith(text, entry)) {
      char sub[kHelpLineSize];
      syCopyUpTo(sub, sizeof sub, text, '}');
      out.puts(" (");
      out.puts(sub);
      out.puts(")");
    }
    out.put('\n');
    syHelpPuts(out.buf, fid);
    haveEntry = false;
  }
  SyFclose(file);
}

bool syHelpCopyright(int fid, int paging) {
  int file = syHelpOpen(SyHelpCopyrightFile, "copyrigh", fid);
  if (file == -1) return false;
  syHelpHeader("Copyright", "Copyright", fid);
  syHelpLines = 2;
  char line[kHelpLineSize];
  SyHelpText out;
  while (SyFgets(line, sizeof line, file) != nullptr) {
    if (line[0] == '%' || syStartsWith(line, "\\thispagestyle")) continue;
    if (!syHelpMore(fid, paging)) break;
    syHelpPuts("    ", fid);
    if (syStartsWith(line, "{\\large")) {
      syHelpPuts(syCopyrightLine, fid);
      continue;
    }
    out.clear();
    int pending = 0;
    for (const char *p = line; *p != '\0'; p++) {
      if (*p == '\\' || *p == '{' || *p == '}') {
        syHelpDrop(&out, &pending);
      } else if (*p == ' ') {
        out.put(' ');
        for (; pending > 0; pending--) out.put(' ');
      } else {
        out.put(*p);
      }
    }
    out.endLine();
    syHelpPuts(out.buf, fid);
  }
  SyFclose(file);
  return true;
}

// ---- fixed pages -------------------------------------------------------------------

void syHelpWelcome(int fid) {
  static const char *const text[] = {
      "\n",
      "    Welcome to Zem.\n",
      "\n",
      "    Zem is a system for computational group theor",
      "y.\n",
      "\n",
      "    Enter '?About Zem'    for a step by step intr",
      "oduction to Zem.\n",
      "    Enter '?Help'         for information how to ",
      "use the Zem help system.\n",
      "    Enter '?Chapters'     for a list of the chapt",
      "ers of the Zem help system.\n",
      "    Enter '?Copyright'    for the terms under whi",
      "ch you can use and copy Zem.\n",
      "\n",
      "    In each case do *not* enter the single quotes",
      "(') , they are  used in help\n",
      "    sections only to delimit text that you actual",
      "ly enter.\n",
      "\n",
  };
  syHelpRemember("Welcome to Zem");
  syHelpHeader("Welcome to Zem", "Welcome to Zem", fid);
  syHelpLines = 2;
  for (const char *piece : text) syHelpPuts(piece, fid);
}

void syHelpHeaderLine(const char *left, const char *right, int total, int leftMax, int fid) {
  char line[96];
  if (total > int(sizeof line) - 2) total = int(sizeof line) - 2;
  if (leftMax > total - 6) leftMax = total - 6;
  int n = 0;
  for (int i = 0; i < 4; i++) line[n++] = ' ';
  int leftLen = SyStrlen(left);
  if (leftLen > leftMax) leftLen = leftMax;
  for (int i = 0; i < leftLen; i++) line[n++] = left[i];
  line[n++] = ' ';
  int room = total - n - 1;  // for the underscores and the right text
  int rightLen = SyStrlen(right);
  if (rightLen > room) rightLen = room;
  for (int i = 0; i < room - rightLen; i++) line[n++] = '_';
  line[n++] = ' ';
  for (int i = 0; i < rightLen; i++) line[n++] = right[i];
  line[n++] = '\n';
  line[n] = '\0';
  syHelpPuts(line, fid);
}

bool syHelpMove(const char *topic, int *direction) {
  static const struct {
    const char *request;
    int direction;
  } moves[] = {{"", 0}, {"<", -1}, {">", 1}, {"<<", -2}, {">>", 2}};
  for (const auto &m : moves) {
    if (SyStrcmp(topic, m.request) == 0) {
      *direction = m.direction;
      return true;
    }
  }
  return false;
}

int syHelpSearch(const char *topic, int direction, int fid, int paging, char *matches) {
  SyTocLine result;
  int count = syHelpFindSection(topic, direction, fid, &result, matches);
  if (count == 1) {
    char chapterTitle[kHelpTitleSize] = "";
    syHelpShowSection(result.chapter, result.section, chapterTitle, result.title, fid, paging);
  }
  return count;
}

void syHelpDefaultName() {
  int len = 0;
  while (len < 255 && SyLibname[len] != '\0') {
    SyHelpname[len] = SyLibname[len];
    len++;
  }
  SyHelpname[len] = '\0';
  int i = len - 3;
  while (i > 0 && !(SyHelpname[i] == 'l' && SyHelpname[i + 1] == 'i' && SyHelpname[i + 2] == 'b')) i--;
  if (i < 0) i = 0;
  SyHelpname[i] = 'd';
  SyHelpname[i + 1] = 'o';
  SyHelpname[i + 2] = 'c';
  if (i + 3 > len) SyHelpname[i + 3] = '\0';
}
