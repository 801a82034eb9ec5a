// Answers help requests for the tests of the help browser.
//
//   helpdrv <options> -- <topic>...    each argument is one request, from *stdin*
//   helpdrv <options> --from <file>    request lines read from a file stream
//   helpdrv <options>                  request lines read from *stdin*
//
// The options go to InitSystem as on the command line.  A request line begins
// with '?' as at the prompt; the rest of it without the line end is the topic.
// Other lines are ignored.
#include <cstring>

#include "system/system.h"

int main(int argc, char **argv) {
  int n = 1;
  while (n < argc && std::strcmp(argv[n], "--") != 0 && std::strcmp(argv[n], "--from") != 0) n++;
  InitSystem(n, argv);

  if (n < argc && std::strcmp(argv[n], "--") == 0) {
    for (int i = n + 1; i < argc; i++) SyHelp(argv[i], 0);
    return 0;
  }
  int fid = 0;
  if (n < argc) {
    fid = n + 1 < argc ? SyFopen(argv[n + 1], "r") : -1;
    if (fid == -1) {
      SyFputs("helpdrv: cannot open the request file\n", 3);
      return 1;
    }
  }
  char line[256];
  while (SyFgets(line, sizeof line, fid) != nullptr) {
    int len = SyStrlen(line);
    if (len > 0 && line[len - 1] == '\n') line[len - 1] = '\0';
    if (line[0] == '?') SyHelp(line + 1, fid);
  }
  return 0;
}
