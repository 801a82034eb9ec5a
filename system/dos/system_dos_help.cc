// The help browser of the DOS build: a ring of the 16 topics shown last,
// header lines 77 characters wide, its own messages and file paths, and
// all output on the screen.  Reading and searching the manual is shared with
// the other layer (system_help.cc).

#include "system/system_help.h"

// ---- output, header, files, history --------------------------------------------

// Everything goes to the screen, also the answer to a request read from a file.
void syHelpPuts(const char *text, int fid) { syEchos(text, fid); }

// 77 characters, whatever the width of the screen; the left text keeps at
// most 40, the right text ends in column 77.
void syHelpHeader(const char *left, const char *right, int fid) {
  syHelpHeaderLine(left, right, 77, 40, fid);
}

namespace {

// The path of a manual file: the help directory (at most 244 characters for
// the files named manual, 242 for the copyright text, 243 for a chapter file
// and its base name of at most 9 characters) and the file's name.
void syHelpPath(SyHelpFile file, const char *base, char *path) {
  path[0] = '\0';
  switch (file) {
    case SyHelpToc:
      SyStrncat(path, SyHelpname, 244);
      SyStrncat(path, "manual.toc", 10);
      break;
    case SyHelpIndexFile:
      SyStrncat(path, SyHelpname, 244);
      SyStrncat(path, "manual.idx", 10);
      break;
    case SyHelpTex:
      SyStrncat(path, SyHelpname, 244);
      SyStrncat(path, "manual.tex", 10);
      break;
    case SyHelpCopyrightFile:
      SyStrncat(path, SyHelpname, 242);
      SyStrncat(path, "copyrigh.tex", 12);
      break;
    case SyHelpChapter:
      SyStrncat(path, SyHelpname, 243);
      SyStrncat(path, base, 9);
      SyStrncat(path, ".tex", 4);
      break;
  }
}

constexpr int kPathSize = 244 + 12 + 8;

}  // namespace

int syHelpOpen(SyHelpFile file, const char *base, int fid) {
  static const char *const what[] = {"table of contents", "index", "manual", "copyright", "chapter"};
  char path[kPathSize];
  syHelpPath(file, base, path);
  int stream = SyFopen(path, "r");
  if (stream == -1) {
    syHelpMessage("cannot open the ", fid);
    syHelpPuts(what[file], fid);
    syHelpPuts(" file '", fid);
    syHelpPuts(path, fid);
    syHelpPuts("'\n", fid);
    syHelpPuts(file == SyHelpCopyrightFile ? "maybe use the option '-h <helpname>'?\n"
                                           : "maybe use the option '-h <hlpname>'?\n",
               fid);
  }
  return stream;
}

void syHelpNoSection(const char *title, const char *base, int fid) {
  char path[kPathSize];
  syHelpPath(SyHelpChapter, base, path);
  syHelpMessage("could not find section '", fid);
  syHelpPuts(title, fid);
  syHelpPuts("' in chapter file '", fid);
  syHelpPuts(path, fid);
  syHelpPuts("'\n", fid);
}

// A topic shown goes into the next slot of the ring, which becomes the
// current one; the oldest topic is overwritten.
void syHelpRemember(const char *topic) {
  syLastIndex = short((syLastIndex + 1) % 16);
  syCopyCut(syLastTopics[syLastIndex], 64, topic);
}

// ---- dispatch ----------------------------------------------------------------------

namespace {

void syHelpTopic(const char *topic, int direction, int fid, int paging) {
  if (SyStrcmp(topic, "Welcome to Zem") == 0) {
    syHelpWelcome(fid);
  } else if (SyStrcmp(topic, "chapters") == 0 || SyStrcmp(topic, "Chapters") == 0) {
    if (syHelpContents(false, fid, paging)) syHelpRemember("Chapters");
  } else if (SyStrcmp(topic, "sections") == 0 || SyStrcmp(topic, "Sections") == 0) {
    if (syHelpContents(true, fid, paging)) syHelpRemember("Sections");
  } else if (SyStrcmp(topic, "copyright") == 0 || SyStrcmp(topic, "Copyright") == 0) {
    if (syHelpCopyright(fid, paging)) syHelpRemember("Copyright");
  } else {
    char matches[kHelpMatchSize];
    int count = syHelpSearch(topic, direction, fid, paging, matches);
    if (count > 1) {
      syHelpMessage("several sections match this topic\n", fid);
      syHelpPuts(matches, fid);
      syHelpPuts("\n", fid);
    } else if (count == 0) {
      syHelpMessage("no section with this name was found\n", fid);
    }
  }
}

short syRingStep(int index, int steps) { return short(((index + steps) % 16 + 16) % 16); }

}  // namespace

void SyHelp(const char *topic, int fid) {
  int paging = (syLineEdit == 1 && syStartraw(fid)) ? 1 : 0;
  if (SyHelpname[0] == '\0') syHelpDefaultName();
  while (*topic == ' ') topic++;

  // the ring moves while a topic is shown: work on a copy of the current one
  char current[64];
  syCopyCut(current, sizeof current, syLastTopics[syLastIndex]);

  int direction;
  if (syHelpMove(topic, &direction)) {
    syHelpTopic(current, direction, fid, paging);
  } else if (topic[0] == '-' || topic[0] == '+') {
    // Every leading '-' steps one slot back, every '+' one forward; then the
    // slot reached is tested once.  A topic shown from it goes back into it.
    char sign = topic[0];
    int steps = 0;
    while (topic[steps] == sign) steps++;
    syLastIndex = syRingStep(syLastIndex, sign == '-' ? -steps : steps);
    if (syLastTopics[syLastIndex][0] == '\0') {
      if (sign == '-') {
        syLastIndex = syRingStep(syLastIndex, 1);
        syHelpMessage("this section has no previous section\n", fid);
      } else {
        syLastIndex = syRingStep(syLastIndex, -1);
        syHelpMessage("'", fid);
        syHelpPuts(syLastTopics[syLastIndex], fid);
        syHelpPuts("' was the last help section you have read so far\n", fid);
      }
    } else {
      syCopyCut(current, sizeof current, syLastTopics[syLastIndex]);
      syLastIndex = syRingStep(syLastIndex, -1);
      syHelpTopic(current, 0, fid, paging);
    }
  } else if (topic[0] == '?') {
    // an index request is not stored
    const char *word = topic + 1;
    while (*word == ' ') word++;
    syHelpIndex(word, fid, paging);
  } else {
    syHelpTopic(topic, 0, fid, paging);
  }
}
