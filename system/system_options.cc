// The start-up pieces both layers share: the option table with its messages
// and usage text, and the list of start-up files (the library's init.q along
// the library path, the user's own file, the files named on the command
// line).  Each layer adds its own letters and its directory separator.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/system.h"

void syErr(const char *text) { fwrite(text, 1, strlen(text), stderr); }

void syUsage() {
  syErr("usage: zem [-l <libname>] [-h <hlpname>] [-m <memory>]\n");
  syErr("           [-g] [-n] [-q] [-b] [-x <nr>]  [-y <nr>]\n");
  syErr("           <file>...\n");
  syErr("  run the Zem system.\n");
  exit(1);
}

// The magnitude stops growing at 2^42.
int64_t syAtoi(const char *s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
  bool neg = *s == '-';
  if (*s == '-' || *s == '+') s++;
  int64_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++)
    if (v < (int64_t(1) << 42)) v = v * 10 + (*s - '0');
  if (v > (int64_t(1) << 42)) v = int64_t(1) << 42;
  return neg ? -v : v;
}

int64_t syAmount(const char *s) {
  int64_t v = syAtoi(s);
  size_t n = strlen(s);
  char unit = n > 0 ? s[n - 1] : '\0';
  if (unit == 'k' || unit == 'K') return v * 1024;
  if (unit == 'm' || unit == 'M') return v * 1048576;
  return v;
}

// The editor's screen images and the printer's line need 20..256 columns;
// the pager needs at least 10 rows.  SizeScreen hands the rows to the
// language as a small integer, whose range ends at 2^28 - 1.
int syClampCols(int64_t n) { return int(n < 20 ? 20 : n > 256 ? 256 : n); }
int syClampRows(int64_t n) {
  constexpr int64_t most = (int64_t(1) << 28) - 1;
  return int(n < 10 ? 10 : n > most ? most : n);
}

namespace {

// Copies at most 254 characters of value and appends the separator unless
// the copy ends in it (or in ';' when semicolon is set).
void sySetDir(char *dst, const char *value, char separator, bool semicolon) {
  size_t n = strnlen(value, 254);
  memcpy(dst, value, n);
  if (n == 0 || (dst[n - 1] != separator && !(semicolon && dst[n - 1] == ';'))) dst[n++] = separator;
  dst[n] = '\0';
}

}  // namespace

int syReadOptions(int argc, char **argv, const SyLayerOptions &layer, SyOptions &opt) {
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    const char *arg = argv[i];
    if (strlen(arg) != 2) {
      syErr("zem: sorry, options must not be grouped '");
      syErr(arg);
      syErr("'.\n");
      syUsage();
    }
    char letter = arg[1];
    const char *value = nullptr;
    if (letter != '\0' && (strchr("ahlmxy", letter) != nullptr || strchr(layer.valued, letter) != nullptr)) {
      if (i + 1 >= argc) {
        char msg[64];
        snprintf(msg, sizeof msg, "zem: option '-%c' must have an argument.\n", letter);
        syErr(msg);
        syUsage();
      }
      value = argv[++i];
    }
    switch (letter) {
      case 'a': opt.preAlloc = syAmount(value); break;
      case 'b': SyBanner = !SyBanner; break;
      case 'e': if (!syWindow) syCTRD = !syCTRD; break;
      case 'f': if (!syWindow) syLineEdit = 2; break;
      case 'g': SyKorvel = !SyKorvel; break;
      case 'h': sySetDir(SyHelpname, value, layer.separator, false); break;
      case 'l': sySetDir(SyLibname, value, layer.separator, true); break;
      case 'm': SyMemory = syAmount(value); break;
      case 'n': if (!syWindow) syLineEdit = 0; break;
      case 'q': SyQuiet = !SyQuiet; break;
      case 'r': opt.userFile = !opt.userFile; break;
      case 'x':
        SyNrCols = syClampCols(syAtoi(value));
        opt.colsGiven = true;
        break;
      case 'y':
        SyNrRows = syClampRows(syAtoi(value));
        opt.rowsGiven = true;
        break;
      default:
        if (!layer.option(letter, value)) {
          syErr("zem: '");
          syErr(arg);
          syErr("' option is unknown.\n");
          syUsage();
        }
    }
    i++;
  }
  return i;
}

void syPreAllocate(int64_t amount) {
  if (amount > 0 && amount <= (int64_t(1) << 40)) free(malloc(size_t(amount)));
}

void syFindStartupFiles(int argc, char **argv, int first, bool userFile, const char *userName) {
  // The library's start-up file, searched along the ';'-separated path.
  int next = 0;
  const char *piece = SyLibname;
  const char *end = SyLibname + strlen(SyLibname);
  bool found = false;
  for (;;) {
    const char *stop = piece;
    while (*stop != '\0' && *stop != ';') stop++;
    size_t len = size_t(stop - piece);
    SyInitfiles[0][0] = '\0';
    if (len + 7 > 256) {
      syErr("zem: <libname> is too long\n");
      syUsage();
    }
    memcpy(SyInitfiles[0], piece, len);
    strcpy(SyInitfiles[0] + len, "init.q");
    int fid = SyFopen(SyInitfiles[0], "r");
    if (fid >= 0) {
      SyFclose(fid);
      found = true;
      break;
    }
    piece = stop + 1;
    if (piece > end) break;
  }
  if (found) {
    next = 1;
  } else {
    SyInitfiles[0][0] = '\0';
    if (!SyQuiet) {
      syErr("zem: hmm, I cannot find '");
      syErr(SyLibname);
      syErr("init.q', maybe use option '-l <libname>'?\n");
    }
  }

  // The user's own start-up file.
  const char *home = getenv("HOME");
  if (userFile && home != nullptr) {
    char *entry = SyInitfiles[next];
    size_t len = strnlen(home, 255);
    memcpy(entry, home, len);
    entry[len] = '\0';
    strncat(entry, userName, 255 - len);
    int fid = SyFopen(SyInitfiles[next], "r");
    if (fid >= 0) {
      SyFclose(fid);
      next++;
    } else {
      SyInitfiles[next][0] = '\0';
    }
  }

  // The files named on the command line.
  for (int i = first; i < argc; i++) {
    if (next > 15) {
      syErr("zem: sorry, cannot handle so many init files.\n");
      syUsage();
    }
    snprintf(SyInitfiles[next], sizeof SyInitfiles[next], "%s", argv[i]);
    next++;
  }
}
