// The help browser of the Unix build: a linear history of topics with moves
// back and forth ("-", "+"), header lines as wide as the screen, its
// messages, and the dispatch of a request.  Reading and searching the manual
// is shared with the other layer (system_help.cc).

#include "system/system_help.h"

// ---- output, header, files, history --------------------------------------------

// The help output goes to the echo of the input stream the request came from;
// a request read from a file is answered on standard output.
void syHelpPuts(const char *text, int fid) {
  if (fid == 0 || fid == 2) {
    syEchos(text, fid);
  } else if (fid == 1 || fid == 3) {
    SyFputs(text, fid);
  } else {
    SyFputs(text, 1);
  }
}

// A line of SyNrCols - 2 characters (at most 77).
void syHelpHeader(const char *left, const char *right, int fid) {
  int total = (SyNrCols < 79 ? SyNrCols : 79) - 2;
  if (total < 6) total = 6;
  syHelpHeaderLine(left, right, total, total - 6, fid);
}

int syHelpOpen(SyHelpFile file, const char *base, int fid) {
  static const char *const ext[] = {".toc", ".idx", ".tex", ".tex", ".tex"};
  char path[243 + kHelpChapnameSize + 4 + 8];
  path[0] = '\0';
  SyStrncat(path, SyHelpname, 243);
  SyStrncat(path, base, kHelpChapnameSize - 1);
  SyStrncat(path, ext[file], 4);
  int stream = SyFopen(path, "r");
  if (stream == -1) {
    syHelpMessage("cannot open Help file '", fid);
    syHelpPuts(path, fid);
    syHelpPuts("'\n", fid);
    syHelpPuts("maybe use the option '-h <hlpname>'?\n", fid);
  }
  return stream;
}

void syHelpNoSection(const char *title, const char *base, int fid) {
  syHelpMessage("could not find section '", fid);
  syHelpPuts(title, fid);
  syHelpPuts("' in chapter file '", fid);
  syHelpPuts(base, fid);
  syHelpPuts(".tex'\n", fid);
}

// Slots 0 to the last non-empty one are filled; a topic read again becomes
// the newest one, a new topic cuts off what '+' could reach.
void syHelpRemember(const char *text) {
  char topic[64];
  syCopyCut(topic, sizeof topic, text);
  for (int i = 0; i <= syLastIndex; i++) {
    if (SyStrcmp(syLastTopics[i], topic) == 0) {
      // read again: it becomes the newest topic, the count stays
      for (int k = i; k < syLastIndex; k++) syCopyCut(syLastTopics[k], 64, syLastTopics[k + 1]);
      syCopyCut(syLastTopics[syLastIndex], 64, topic);
      return;
    }
  }
  if (syLastIndex < 15) {
    syLastIndex++;
    syCopyCut(syLastTopics[syLastIndex], 64, topic);
    // the topics that '+' could have reached are gone
    for (int k = syLastIndex + 1; k < 16; k++) syLastTopics[k][0] = '\0';
  } else {
    for (int k = 0; k < 15; k++) syCopyCut(syLastTopics[k], 64, syLastTopics[k + 1]);
    syCopyCut(syLastTopics[15], 64, topic);
  }
}

// ---- dispatch ----------------------------------------------------------------------

namespace {

void syHelpIndexRequest(const char *text, int fid, int paging) {
  while (*text == ' ') text++;
  char topic[64] = "?";
  SyStrncat(topic, text, 62);
  syHelpRemember(topic);
  syHelpIndex(text, fid, paging);
}

void syHelpTopic(const char *topic, int direction, int fid, int paging) {
  if (SyStrcmp(topic, "Welcome to Zem") == 0) {
    syHelpWelcome(fid);
  } else if (SyStrcmp(topic, "chapters") == 0 || SyStrcmp(topic, "Chapters") == 0) {
    syHelpRemember("Chapters");
    syHelpContents(false, fid, paging);
  } else if (SyStrcmp(topic, "sections") == 0 || SyStrcmp(topic, "Sections") == 0) {
    syHelpRemember("Sections");
    syHelpContents(true, fid, paging);
  } else if (SyStrcmp(topic, "copyright") == 0 || SyStrcmp(topic, "Copyright") == 0) {
    syHelpRemember("Copyright");
    syHelpCopyright(fid, paging);
  } else if (topic[0] == '?') {
    // an index request taken from the history is searched again
    syHelpIndexRequest(topic + 1, fid, paging);
  } else {
    char matches[kHelpMatchSize];
    int count = syHelpSearch(topic, direction, fid, paging, matches);
    if (count > 1) {
      syHelpMessage(topic, fid);
      syHelpPuts("Several sections match this topic:\n", fid);
      syHelpPuts(matches, fid);
      syHelpPuts("\n", fid);
    } else if (count == 0) {
      syHelpMessage(topic, fid);
      syHelpPuts("no section with this name was found\n", fid);
    }
  }
}

}  // namespace

void SyHelp(const char *topic, int fid) {
  int paging = (syLineEdit == 1 && syStartraw(fid)) ? 1 : 0;
  syWinPut(fid, "@h", "");
  if (SyHelpname[0] == '\0') syHelpDefaultName();
  while (*topic == ' ') topic++;

  // the history moves while a topic is shown: work on a copy of the current one
  char current[64];
  syCopyCut(current, sizeof current, syLastTopics[syLastIndex]);

  int direction;
  if (syHelpMove(topic, &direction)) {
    syHelpTopic(current, direction, fid, paging);
  } else if (topic[0] == '-') {
    int index = syLastIndex;
    for (const char *p = topic; *p == '-' && index >= 0; p++) index--;
    if (index < 0) {
      syLastIndex = 0;
      syHelpMessage("'", fid);
      syHelpPuts(syLastTopics[0], fid);
      syHelpPuts("'is the first help section available\n", fid);
    } else {
      syLastIndex = static_cast<short>(index);
      syCopyCut(current, sizeof current, syLastTopics[syLastIndex]);
      syHelpTopic(current, 0, fid, paging);
    }
  } else if (topic[0] == '+') {
    for (const char *p = topic; *p == '+'; p++) {
      if (syLastIndex <= 14 && syLastTopics[syLastIndex][0] != '\0') syLastIndex++;
    }
    if (syLastIndex <= 15 && syLastTopics[syLastIndex][0] != '\0') {
      syCopyCut(current, sizeof current, syLastTopics[syLastIndex]);
      syHelpTopic(current, 0, fid, paging);
    } else {
      if (syLastIndex > 0) syLastIndex--;
      syHelpMessage("'", fid);
      syHelpPuts(syLastTopics[syLastIndex], fid);
      syHelpPuts("' was the last help section you have read so far\n", fid);
    }
  } else if (topic[0] == '?') {
    syHelpIndexRequest(topic + 1, fid, paging);
  } else {
    syHelpTopic(topic, 0, fid, paging);
  }

  if (paging) syStopraw(fid);
}
