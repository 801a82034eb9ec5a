// The help browser, driven through the program helpdrv: requests come from
// piped input or the command line, so the output goes to a non-terminal and is
// not paged.  The manual is the small fixture in tests/fixtures/manual, or a
// manual written into a temporary directory where a test needs a broken one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// ZEM_DRIVER_DIR and ZEM_TEST_DIR have to be defined as string literals when this is compiled.
// Tests that give RunDriver a working directory need an absolute path here, because execv resolves
// the name after the chdir.
const std::string kDriver = std::string(ZEM_DRIVER_DIR) + "/helpdrv";
const std::string kManual = std::string(ZEM_TEST_DIR) + "/fixtures/manual";

// A temporary directory, removed with everything in it.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so the name has to be a writable array and
    // not a pointer to a literal.
    char name[] = "/tmp/zemhelpXXXXXX";
    path = mkdtemp(name);
  }
  // In RunDriver this runs at the return, after both output files have been read into strings.
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string &name, const std::string &text) const {
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before a driver starts. Writing a name a second time replaces the old content, which lets a
    // test swap one manual file for another.
    std::ofstream(path / name, std::ios::binary) << text;
  }
  std::string dir() const { return path.string(); }
};

std::string ReadFile(const fs::path &path) {
  // Binary mode keeps the bytes as the driver wrote them. A file that cannot be opened gives an
  // empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Output {
  std::string out;
  std::string err;
  // Stays -1 until the child has been waited for; then it is the exit code, or 128 plus the signal
  // number.
  int status = -1;
};

// Runs helpdrv with args, input on standard input, in the working directory cwd.
Output RunDriver(const std::vector<std::string> &args, const std::string &input = "",
              const std::string &cwd = "") {
  // This directory holds just the redirected streams. It is separate from cwd and from the manual
  // directory, so neither gains extra files from a run.
  TempDir io;
  // Input comes from a regular file, so the driver meets end of file after the last byte. Output
  // goes to files too, so the parent can wait first and read later without a full pipe blocking
  // the child.
  io.write("in", input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((io.path / "in").c_str(), O_RDONLY);
    int out = open((io.path / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((io.path / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The three files replace the standard descriptors before the chdir and the exec, so the
    // driver inherits them wherever it then runs.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The codes 126 and 127 follow the shell convention for a command that cannot be run or is not
    // found. Either one makes the status check in the parent fail.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    // execv wants non-const pointers and a null pointer at the end. The pointers refer to the
    // strings in args and kDriver, which stay alive in the child until the new program image
    // replaces it.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(kDriver.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(kDriver.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and the stdio buffers copied from
    // the test process, which would otherwise be flushed twice.
    _exit(127);
  }
  Output run;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code; on Linux a segmentation fault, signal 11, shows
  // up as 139.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(io.path / "out");
  run.err = ReadFile(io.path / "err");
  // no request ever fails the program or writes to the error output
  EXPECT_EQ(run.status, 0) << run.err;
  // These are EXPECT checks, so a failure is recorded and the caller still gets the output to
  // compare.
  EXPECT_EQ(run.err, "");
  return run;
}

// Help requests on the fixture manual, one argument per request.
Output Help(const std::vector<std::string> &topics, const std::vector<std::string> &options = {}) {
  std::vector<std::string> args = {"-q", "-h", kManual};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("--");
  args.insert(args.end(), topics.begin(), topics.end());
  return RunDriver(args);
}

// Request lines ("?topic") piped into the driver.
Output HelpLines(const std::string &lines, const std::string &dir = kManual) {
  // All lines go to one driver process, so the history and the current section carry over from
  // line to line.
  return RunDriver({"-q", "-h", dir}, lines);
}

// The header lines and messages of an output: what each request showed.
std::vector<std::string> Heads(const std::string &out) {
  std::vector<std::string> heads;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // A header is recognised by a blank followed by two underscores, so one squeezed until fewer
    // remain is not collected. For messages of two lines, such as those ending in kCannotOpen,
    // just the first line is kept.
    if (line.rfind("Help: ", 0) == 0 || line.find(" __") != std::string::npos) heads.push_back(line);
  }
  return heads;
}

// The header is 77 characters long: 4 blanks, 14 for the title, a blank, 43 underscores, a blank
// and 14 for the right text.
const char kWelcome[] =
    "    Welcome to Zem ___________________________________________ Welcome to Zem\n"
    "\n"
    "    Welcome to Zem.\n"
    "\n"
    "    Zem is a system for computational group theory.\n"
    "\n"
    "    Enter '?About Zem'    for a step by step introduction to Zem.\n"
    "    Enter '?Help'         for information how to use the Zem help system.\n"
    "    Enter '?Chapters'     for a list of the chapters of the Zem help system.\n"
    "    Enter '?Copyright'    for the terms under which you can use and copy Zem.\n"
    "\n"
    "    In each case do *not* enter the single quotes(') , they are  used in help\n"
    "    sections only to delimit text that you actually enter.\n"
    "\n";

// The second line of the message about a file that cannot be opened; the tests put the line with
// the path in front of it.
const char kCannotOpen[] = "maybe use the option '-h <hlpname>'?\n";
// This message has no line end, so whatever is printed next continues on the same line. Expected
// outputs are therefore built by joining it directly to the following text.
const char kGarbage[] = "Help: contentsline is garbage in 'manual.toc'";

TEST(HelpBrowser, WelcomePage) {
  // An empty topic in a fresh driver shows the welcome page, because that is the topic the history
  // starts with.
  EXPECT_EQ(Help({""}).out, kWelcome);
  EXPECT_EQ(Help({"Welcome to Zem"}).out, kWelcome);
  // a header line is SyNrCols - 2 long, but at most 77
  EXPECT_EQ(Heads(Help({""}, {"-x", "120"}).out)[0].size(), 77u);
  // With 60 columns the header is 58 long: the two titles, the indent and two blanks take 34,
  // which leaves 24 underscores.
  EXPECT_EQ(Heads(Help({""}, {"-x", "60"}).out)[0],
            "    Welcome to Zem ________________________ Welcome to Zem");
}

TEST(HelpBrowser, TablesOfChaptersAndSections) {
  const char chapters[] =
      "    Table of Chapters _____________________________________ Table of Contents\n"
      "    About Zem\n"
      "    Permutations\n"
      "    Tietze Transformations\n"
      "    Typesetting\n";
  // "Help Pages" stands before "Help" in the contents. The tests for abbreviated titles depend on
  // this order to show that an exact match beats an earlier partial one.
  const char sections[] =
      "    Table of Sections _____________________________________ Table of Contents\n"
      "    About Zem\n"
      "        First Steps\n"
      "        Help Pages\n"
      "        Help\n"
      "    Permutations\n"
      "        Cycle Notation\n"
      "        Permutation Products\n"
      "    Tietze Transformations\n"
      "        Tietze Moves\n"
      "        Tietze Records\n"
      "    Typesetting\n"
      "        Formulas and Tables\n"
      "        Verbatim Examples\n";
  EXPECT_EQ(Help({"chapters"}).out, chapters);
  EXPECT_EQ(Help({"Chapters"}).out, chapters);
  EXPECT_EQ(Help({"sections"}).out, sections);
  EXPECT_EQ(Help({"Sections"}).out, sections);
}

// Section texts with the LaTeX turned into plain text: removed characters come
// back as blanks at the next blank, math keeps its braces as parentheses, text
// between '|' is copied, a '#' in it comments out to the line end.
TEST(HelpBrowser, SectionTexts) {
  // Each case runs in a driver of its own, so no section shown before can influence the answer.
  // The right part of a header is the chapter the section belongs to.
  struct Case {
    const char *topic;
    const char *out;
  } cases[] = {
      {"About Zem",
       "    About Zem _____________________________________________________ About Zem\n"
       "    \n"
       "    This chapter takes a short walk through Zem.\n"},
      {"First Steps",
       "    First Steps ___________________________________________________ About Zem\n"
       "    \n"
       "    Start the program with zem   and type a statement after the prompt.\n"
       "\n"
       "    Every statement ends with a semicolon.\n"},
      {"Cycle Notation",
       "    Cycle Notation _____________________________________________ Permutations\n"
       "    A permutation is written as a product of cycles, such as  (1,2,3).\n"
       "    bf   x   a(b)\n"},
      {"Permutation Products",
       "    Permutation Products _______________________________________ Permutations\n"
       "    \n"
       "    The product  p q  applies  p  first.\n"},
      {"Formulas and Tables",
       "    Formulas and Tables _________________________________________ Typesetting\n"
       "    The order of  S_(n)  is  n!.\n"
       "    name    value   \n"
       "    Escaped braces  { stay  }.\n"},
      {"Verbatim Examples",
       "    Verbatim Examples ___________________________________________ Typesetting\n"
       "    Type a\\b{c}   to see it unchanged.\n"
       "    zem> Print(x);  #  the  value  of x\n"
       "    \n"
       "    f(x); #  costs  n   steps\n"
       "    g(y);\n"
       "    Back in text:   em emphasis.\n"},
      {"Copyright",
       "    Copyright _____________________________________________________ Copyright\n"
       "    Copyright (C) 2026 The Zem Authors\n"
       "    \n"
       "    Zem is distributed under the   em Zem Licence;  you may copy it freely.\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Help({c.topic}).out, c.out) << c.topic;
  // The fixed page is found in either spelling, and the topic as typed must not leak into its
  // header.
  EXPECT_EQ(Help({"copyright"}).out, Help({"Copyright"}).out);
}

TEST(HelpBrowser, AbbreviatedTitles) {
  // Matching ignores case and is anchored at the start of the title, so "Zem" does not find "About
  // Zem". Leading blanks of a topic are skipped, but a trailing blank needs a further word in the
  // title, which is why "Permutations " finds nothing.
  struct Case {
    const char *topic;
    const char *first;  // the first line of the answer
  } cases[] = {
      {"Tiet Tran", "    Tietze Transformations ___________________________ Tietze Transformations"},
      {"tietze transformations", "    Tietze Transformations ___________________________ Tietze Transformations"},
      {"PERMUTATIONS", "    Permutations _______________________________________________ Permutations"},
      {"About", "    About Zem _____________________________________________________ About Zem"},
      {"   cycle", "    Cycle Notation _____________________________________________ Permutations"},
      {"Form and Tab", "    Formulas and Tables _________________________________________ Typesetting"},
      // a blank skips title characters up to the next blank of the title
      {"Form Tab", "Help: Form Tabno section with this name was found"},
      // an exact match wins over the partial one before it
      {"help", "    Help __________________________________________________________ About Zem"},
      {"help p", "    Help Pages ____________________________________________________ About Zem"},
      {"nothing", "Help: nothingno section with this name was found"},
      {"Zem", "Help: Zemno section with this name was found"},
      {"Cycle Notation and more", "Help: Cycle Notation and moreno section with this name was found"},
      {"Permutations ", "Help: Permutations no section with this name was found"},
  };
  for (const Case &c : cases) {
    Output run = Help({c.topic});
    // Just the first line is compared, since a section that is found goes on with its text. A
    // missing topic gives a message that is itself the first line.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.first) << c.topic;
  }
  // Three titles start with the topic and none equals it, so the candidates are listed in the
  // order of the contents instead of one being chosen.
  EXPECT_EQ(Help({"Tietze"}).out,
            "Help: TietzeSeveral sections match this topic:\n"
            "Tietze Transformations\nTietze Moves\nTietze Records\n");
  // The contrast to the topic "help" above: one letter less and "Help" is no longer an exact
  // match, so both titles are offered.
  EXPECT_EQ(Help({"hel"}).out, "Help: helSeveral sections match this topic:\nHelp Pages\nHelp\n");
}

TEST(HelpBrowser, NeighbouringSectionsAndChapters) {
  // '>' and '<' step by one section across chapter borders, while '>>' and '<<' go to chapter
  // headings. From inside a chapter '<<' goes to its own heading, as from "Help" to "About Zem";
  // from a heading it goes to the chapter before. A move that fails leaves the position alone:
  // after the '>>' refused at "Typesetting", '>' goes on to "Formulas and Tables".
  Output run = HelpLines(
      "?Cycle Notation\n?>\n?>\n?<<\n?>>\n?>>\n?>>\n?>\n?>\n?>\n"
      "?About Zem\n?<\n?<<\n?>\n?<\n?Help\n?<<\n?Tietze Records\n?<\n?<\n?<\n");
  // One entry for each of the 21 requests, in order, so a request that prints nothing or two
  // headers shifts the rest and fails the comparison.
  std::vector<std::string> expected = {
      "    Cycle Notation _____________________________________________ Permutations",
      "    Permutation Products _______________________________________ Permutations",
      "    Tietze Transformations ___________________________ Tietze Transformations",
      "    Permutations _______________________________________________ Permutations",
      "    Tietze Transformations ___________________________ Tietze Transformations",
      "    Typesetting _________________________________________________ Typesetting",
      "Help: the last section is in the last chapter",
      "    Formulas and Tables _________________________________________ Typesetting",
      "    Verbatim Examples ___________________________________________ Typesetting",
      "Help: the last section is the last one",
      "    About Zem _____________________________________________________ About Zem",
      "Help: the last section is the first one",
      "Help: the last section is the first one",
      "    First Steps ___________________________________________________ About Zem",
      "    About Zem _____________________________________________________ About Zem",
      "    Help __________________________________________________________ About Zem",
      "    About Zem _____________________________________________________ About Zem",
      "    Tietze Records ___________________________________ Tietze Transformations",
      "    Tietze Moves _____________________________________ Tietze Transformations",
      "    Tietze Transformations ___________________________ Tietze Transformations",
      "    Permutation Products _______________________________________ Permutations",
  };
  EXPECT_EQ(Heads(run.out), expected);
  // moves from a fixed page show that page again
  EXPECT_EQ(Help({"<", ">>"}).out, std::string(kWelcome) + kWelcome);
}

TEST(HelpBrowser, HistoryMoves) {
  Output run = HelpLines(
      "?\n?-\n?Cycle Notation\n?>\n?-\n?+\n?+\n?--\n?++\n?+++\n"
      "?--\n?Copyright\n?+\n?\n??cycle\n?Chapters\n?-\n?\n?----------\n?+++++\n");
  std::vector<std::string> expected = {
      "    Welcome to Zem ___________________________________________ Welcome to Zem",
      "Help: 'Welcome to Zem'is the first help section available",
      "    Cycle Notation _____________________________________________ Permutations",
      "    Permutation Products _______________________________________ Permutations",
      "    Cycle Notation _____________________________________________ Permutations",  // -
      "    Permutation Products _______________________________________ Permutations",  // +
      "Help: 'Permutation Products' was the last help section you have read so far",
      "    Welcome to Zem ___________________________________________ Welcome to Zem",  // --
      "    Permutation Products _______________________________________ Permutations",  // ++
      "Help: 'Permutation Products' was the last help section you have read so far",  // +++
      "    Welcome to Zem ___________________________________________ Welcome to Zem",  // --
      // a new topic cuts off what '+' could reach
      "    Copyright _____________________________________________________ Copyright",
      "Help: 'Copyright' was the last help section you have read so far",
      "    Copyright _____________________________________________________ Copyright",
      // an index request is a topic of the history and is searched again
      "    cycle _____________________________________________________________ Index",
      "    Table of Chapters _____________________________________ Table of Contents",
      "    cycle _____________________________________________________________ Index",
      "    cycle _____________________________________________________________ Index",
      "Help: 'Welcome to Zem'is the first help section available",
      "Help: 'Chapters' was the last help section you have read so far",
  };
  EXPECT_EQ(Heads(run.out), expected);
}

TEST(HelpBrowser, HistoryKeepsSixteenTopics) {
  // Sixteen topics come after the welcome page that is there from the start, one more than fits,
  // so the welcome page is the one pushed out.
  const char *topics[] = {"Chapters", "Sections", "Copyright", "About Zem", "First Steps",
                          "Help Pages", "Help", "Permutations", "Cycle Notation",
                          "Permutation Products", "Tietze Transformations", "Tietze Moves",
                          "Tietze Records", "Typesetting", "Formulas and Tables",
                          "Verbatim Examples"};
  std::string lines;
  for (const char *t : topics) lines += std::string("?") + t + "\n";
  // fifteen steps back reach the oldest topic kept: the welcome page is gone
  lines += "?" + std::string(15, '-') + "\n?-\n?+\n?" + std::string(20, '+') + "\n?+\n";
  std::vector<std::string> heads = Heads(HelpLines(lines).out);
  // Sixteen topics and five moves give one head each. The assertion stops the test before the
  // indexing below could read past the end.
  ASSERT_EQ(heads.size(), 21u);
  EXPECT_EQ(heads[16], "    Table of Chapters _____________________________________ Table of Contents");
  EXPECT_EQ(heads[17], "Help: 'Chapters'is the first help section available");
  EXPECT_EQ(heads[18], "    Table of Sections _____________________________________ Table of Contents");
  // Twenty steps forward from the second topic overshoot the newest one. With the history full,
  // that topic is shown again here and for the '+' after it, where HistoryMoves expects a message
  // for a history that is not full.
  EXPECT_EQ(heads[19], "    Verbatim Examples ___________________________________________ Typesetting");
  EXPECT_EQ(heads[20], "    Verbatim Examples ___________________________________________ Typesetting");
}

TEST(HelpBrowser, IndexSearch) {
  // The search ignores case and finds the text anywhere in an entry, so "e" also finds "prompt
  // (zem>)". The header repeats the topic as typed, less its leading blanks, and it is printed
  // even when nothing matches.
  struct Case {
    const char *topic;
    const char *out;
  } cases[] = {
      // found in a sub-entry: the entry and the sub-entry; the next sub-entry is not shown
      {"?cycle",
       "    cycle _____________________________________________________________ Index\n"
       "    Permutations (cycle notation)\n"},
      {"?PERM",
       "    PERM ______________________________________________________________ Index\n"
       "    Permutations\n"},
      // a sub-entry that begins with its entry shows the entry alone
      {"?moves",
       "    moves _____________________________________________________________ Index\n"
       "    Tietze\n"},
      {"?e",
       "    e _________________________________________________________________ Index\n"
       "    Permutations\n    Tietze\n    prompt (zem>)\n"},
      {"?   zem>",
       "    zem> ______________________________________________________________ Index\n"
       "    prompt (zem>)\n"},
      {"?galois",
       "    galois ____________________________________________________________ Index\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(Help({c.topic}).out, c.out) << c.topic;
}

TEST(HelpBrowser, IndexFilesAreReadWithBounds) {
  // Lines of '%' separate the groups; the first line of a group is the entry and the following
  // ones are its sub-entries. The text starts after the 12 characters of "\indexentry{", which the
  // 8 characters of "\ix{Gnu}" do not reach. Without a closing brace the text runs to the line
  // end, as in "no brace{9".
  TempDir dir;
  // an entry line shorter than the text column after a longer line: the text is
  // empty, nothing of the longer line is read again
  dir.write("manual.idx",
            "%\n\\indexentry{Zebra stripes}{4}\n%\n\\ix{Gnu}\n\\indexentry{zebu}{5}\n"
            "%\nshort\n%\n\\indexentry{no brace{9\n\\indexentry{Zebra crossing}{6}\n");
  EXPECT_EQ(HelpLines("??zebra\n", dir.dir()).out,
            "    zebra _____________________________________________________________ Index\n"
            "    Zebra stripes\n"
            "    no brace{9 (Zebra crossing)\n");
  // The match is in the sub-entry, but its entry is the short line with empty text. Every text
  // begins with the empty one, so the entry is shown alone and just the indent remains.
  EXPECT_EQ(HelpLines("??zebu\n", dir.dir()).out,
            "    zebu ______________________________________________________________ Index\n"
            "    \n");
  // an index that ends inside a group of '%' lines
  dir.write("manual.idx", "%\n\\indexentry{Alpha}{1}\n%%%%\n%\n");
  // What was found before the end of the file is still printed ahead of the message, and the
  // second request shows that the browser goes on working afterwards.
  EXPECT_EQ(HelpLines("??alpha\n??beta\n", dir.dir()).out,
            "    alpha _____________________________________________________________ Index\n"
            "    Alpha\n"
            "Help: index file is garbage\n"
            "    beta ______________________________________________________________ Index\n"
            "Help: index file is garbage\n");
}

// Every request closes the files it opened, on every path: far more requests
// than the stream table has room for files leave the browser working.
TEST(HelpBrowser, RequestsCloseTheirFiles) {
  std::string lines;
  // Fourteen rounds of nine requests make 126. A single path that left its file open would use up
  // a stream in each round until an open fails, and that would show as "cannot open" in the
  // output.
  for (int i = 0; i < 14; i++) {
    lines += "??cycle\n?Cycle Notation\n?Chapters\n?Sections\n?Copyright\n?nothing\n?Tietze\n?>\n?<<\n";
  }
  Output run = HelpLines(lines + "?Help\n");
  EXPECT_EQ(run.out.find("cannot open"), std::string::npos);
  const std::string help =
      "    Help __________________________________________________________ About Zem\n"
      "    \n"
      "    Type a question mark and a topic to read about it.\n";
  // The subtraction below is unsigned, so an output shorter than the expected tail would wrap
  // around and make substr throw.
  ASSERT_GE(run.out.size(), help.size());
  EXPECT_EQ(run.out.substr(run.out.size() - help.size()), help);

  // the paths that end with a message
  TempDir dir;
  // Each entry leads to a different early end: "Ghost" has no heading in its chapter file,
  // "Beyond" is chapter 2 while one file is named, and the last line is no contents line, which
  // stops '>' after "Last", the search for "Omega" and the table of chapters.
  dir.write("manual.toc",
            "\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n"
            "\\contentsline {section}{\\numberline {1.1}Ghost}{2}\n"
            "\\contentsline {chapter}{\\numberline {2}Beyond}{3}\n"
            "\\contentsline {section}{\\numberline {1.2}Last}{4}\n"
            "garbage\n");
  dir.write("manual.tex", "\\Include{alpha}\n");
  // A line of '%' ends the text of a section; the end of the file does so as well, as other tests
  // show.
  dir.write("alpha.tex", "\\Chapter{Alpha}\nA.\n%%%%%%%%%%%%%%%%\n\\Section{Last}\nL.\n%%%%%%%%%%%%%%%%\n");
  dir.write("manual.idx", "%\n\\indexentry{Alpha}{1}\n%\n");
  lines.clear();
  // Seven requests a round give 98. "?>" has to come right after "?Last", because it moves from
  // the section shown last.
  for (int i = 0; i < 14; i++) lines += "??alpha\n?Ghost\n?Beyond\n?Last\n?>\n?Omega\n?Chapters\n";
  run = HelpLines(lines + "?Alpha\n", dir.dir());
  EXPECT_EQ(run.out.find("cannot open"), std::string::npos);
  const std::string alpha =
      "    Alpha _____________________________________________________________ Alpha\n"
      "    A.\n";
  ASSERT_GE(run.out.size(), alpha.size());
  // The final request succeeds after all those messages, so the failing paths have given their
  // files back too.
  EXPECT_EQ(run.out.substr(run.out.size() - alpha.size()), alpha);
}

TEST(HelpBrowser, MissingFiles) {
  TempDir empty;
  // The driver is given the directory without a slash and adds one itself, so the paths in its
  // messages contain it.
  const std::string d = empty.dir() + "/";
  struct Case {
    const char *topic;
    std::string out;
  } cases[] = {
      {"Chapters", "Help: cannot open Help file '" + d + "manual.toc'\n" + kCannotOpen},
      {"Sections", "Help: cannot open Help file '" + d + "manual.toc'\n" + kCannotOpen},
      {"Cycle", "Help: cannot open Help file '" + d + "manual.toc'\n" + kCannotOpen},
      {"?cycle", "Help: cannot open Help file '" + d + "manual.idx'\n" + kCannotOpen},
      {"Copyright", "Help: cannot open Help file '" + d + "copyrigh.tex'\n" + kCannotOpen},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RunDriver({"-q", "-h", empty.dir(), "--", c.topic}).out, c.out) << c.topic;
  }
  // the table of contents is there, the list of chapter files or the chapter is not
  empty.write("manual.toc", "\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n");
  // A section is looked up in three steps: the contents give its chapter number, "manual.tex"
  // gives the name of the chapter file, and that file holds the text. Adding one file at a time
  // moves the failure on to the next step.
  EXPECT_EQ(RunDriver({"-q", "-h", empty.dir(), "--", "Alpha"}).out,
            "Help: cannot open Help file '" + d + "manual.tex'\n" + kCannotOpen);
  empty.write("manual.tex", "\\Include{alpha}\n");
  EXPECT_EQ(RunDriver({"-q", "-h", empty.dir(), "--", "Alpha"}).out,
            "Help: cannot open Help file '" + d + "alpha.tex'\n" + kCannotOpen);
}

// Without "-h" the help directory is the library path with its last "lib"
// turned into "doc", or with its first three characters replaced.
TEST(HelpBrowser, HelpDirectoryFromTheLibraryPath) {
  // An empty working directory makes sure that the relative paths below do not lead to an existing
  // manual. For the absolute ones, the machine that runs the test must have no such file.
  TempDir cwd;
  // The path is treated as one string even when it lists several directories, so just the "lib" of
  // the second one changes and the list stays in front. In "/usr/zem/" there is no "lib", so "/us"
  // becomes "doc" and gives "docr/zem/"; the single character "a" is simply replaced by "doc".
  struct Case {
    std::vector<std::string> options;
    const char *path;
  } cases[] = {
      {{}, "doc/manual.toc"},
      {{"-l", "/usr/zem/lib/"}, "/usr/zem/doc/manual.toc"},
      {{"-l", "lib"}, "doc/manual.toc"},
      {{"-l", "/opt/lib/zem/lib/;/home/lib/x/"}, "/opt/lib/zem/lib/;/home/doc/x/manual.toc"},
      {{"-l", "/usr/zem/"}, "docr/zem/manual.toc"},
      {{"-l", "a"}, "docmanual.toc"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--", "Chapters"});
    EXPECT_EQ(RunDriver(args, "", cwd.dir()).out,
              std::string("Help: cannot open Help file '") + c.path + "'\n" + kCannotOpen)
        << c.path;
  }
}

TEST(HelpBrowser, MalformedTableOfContents) {
  // Each line breaks one part of the form that a contents line must have. Chapter 0 is refused as
  // well, since chapters count from 1.
  const char *bad[] = {
      "\\contentsline {chapter}{\\numberline {}No Number}{}\n",          // no digits at all
      "\\contentsline {section}{\\numberline {1.1}Broken title\n",       // no closing brace
      "\\contentsline {section}{\\numberline {1.1}(Odd title)}{2}\n",     // no letter
      "\\contentsline {section}{\\numberline {1.1}}{2}\n",                // empty title
      "\\contentsline {section}{\\numberline {0.1}Zero}{2}\n",            // chapter 0
      "\n",
  };
  for (const char *line : bad) {
    TempDir dir;
    // The bad line stands between two good ones, which shows that reading stops there: Alpha
    // before it stays usable, and Omega after it is not reached.
    dir.write("manual.toc", std::string("\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n") + line +
                                "\\contentsline {chapter}{\\numberline {2}Omega}{3}\n");
    dir.write("manual.tex", "\\Include{alpha}\n\\Include{omega}\n");
    dir.write("alpha.tex", "\\Chapter{Alpha}\nFirst.\n%%%%%%%%%%%%%%%%\n");
    dir.write("omega.tex", "\\Chapter{Omega}\nLast.\n%%%%%%%%%%%%%%%%\n");
    // The order matters for '>', which has to move from "Alpha". The other requests read from the
    // start of the contents, so all but "Alpha" run into the bad line, giving four messages in
    // five answers.
    Output run = RunDriver({"-q", "-h", dir.dir(), "--", "Omega", "Chapters", "Alpha", ">", "Sections"});
    EXPECT_EQ(run.out,
              std::string(kGarbage) +
                  "    Table of Chapters _____________________________________ Table of Contents\n"
                  "    Alpha\n" +
                  kGarbage +
                  "    Alpha _____________________________________________________________ Alpha\n"
                  "    First.\n" +
                  kGarbage +
                  "    Table of Sections _____________________________________ Table of Contents\n"
                  "    Alpha\n" +
                  kGarbage)
        << line;
  }
}

// "manual.tex" holds at most 128 chapter names of at most 15 characters; a name
// without its closing brace ends at the line end.
TEST(HelpBrowser, ChapterFileNames) {
  TempDir dir;
  std::string tex;
  for (int i = 1; i <= 130; i++) {
    // Large enough for the 15 characters a chapter name may have and the final zero; the names
    // made here, such as "c128", need five bytes.
    char name[16];
    std::snprintf(name, sizeof name, "c%03d", i);
    // The name is cut after 15 characters, so "averyveryverylongname" leads to the file
    // "averyveryverylo.tex" written below.
    if (i == 5) tex += "\\Include{averyveryverylongname}\n";
    else if (i == 6) tex += "\\Include{nobrace\n";
    else tex += std::string("\\Include{") + name + "}\n";
    // Comment lines must not count as chapters. Twelve of them stand before the entry for 128, so
    // counting them would attach chapter 128 to another file.
    if (i % 10 == 0) tex += "% a comment line\n";
  }
  dir.write("manual.tex", tex);
  // The chapter number in the contents selects the matching Include line. 128 is the last one
  // kept. The final number has 22 digits, more than a 64-bit integer can hold, and must still be
  // taken as a chapter without a file.
  dir.write("manual.toc",
            "\\contentsline {chapter}{\\numberline {5}Long Name}{1}\n"
            "\\contentsline {chapter}{\\numberline {6}No Brace}{2}\n"
            "\\contentsline {chapter}{\\numberline {128}Last Chapter}{3}\n"
            "\\contentsline {section}{\\numberline {128.1}Last Section}{3}\n"
            "\\contentsline {chapter}{\\numberline {129}Beyond}{4}\n"
            "\\contentsline {chapter}{\\numberline {1234567890123456789012}Far Beyond}{5}\n");
  dir.write("averyveryverylo.tex", "\\Chapter{Long Name}\nLong.\n");
  dir.write("nobrace.tex", "\\Chapter{No Brace}\nBrace.\n");
  dir.write("c128.tex", "\\Chapter{Last Chapter}\nLast.\n\\Section{Last Section}\nEnd.\n");
  // This file exists and "manual.tex" names it, so its text would show up in the output if the
  // limit of 128 were not kept.
  dir.write("c129.tex", "\\Chapter{Beyond}\nNot read.\n");
  Output run = RunDriver({"-q", "-h", dir.dir(), "--", "Long Name", "No Brace", "Last Section",
                       "Beyond", "Far Beyond"});
  EXPECT_EQ(run.out,
            "    Long Name _____________________________________________________ Long Name\n"
            "    Long.\n"
            "    No Brace _______________________________________________________ No Brace\n"
            "    Brace.\n"
            "    Last Section _______________________________________________ Last Chapter\n"
            "    End.\n"
            "Help: 'manual.tex' names no chapter file for 'Beyond'\n"
            "Help: 'manual.tex' names no chapter file for 'Far Beyond'\n");
}

TEST(HelpBrowser, SectionMissingFromItsChapterFile) {
  TempDir dir;
  dir.write("manual.toc",
            "\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n"
            "\\contentsline {section}{\\numberline {1.1}Ghost}{2}\n"
            "\\contentsline {section}{\\numberline {1.2}Beta}{2}\n");
  dir.write("manual.tex", "\\Include{alpha}\n");
  // neither a longer heading nor one in the wrong form is the sought one
  dir.write("alpha.tex",
            "\\Chapter{Alpha}\nA.\n%%%%%%%%%%%%%%%%\n\\Section{Ghost town}\nG.\n"
            " \\Section{Ghost}\n\\Chapter{Ghost}\n\\Section{Beta}\nB.\n");
  // "Ghost" is a section in the contents, so the Chapter line of that name does not count, nor
  // does the Section line that starts with a blank. The search reaches the end of the file and the
  // message names it.
  Output run = RunDriver({"-q", "-h", dir.dir(), "--", "Ghost", "Beta", "Alpha"});
  EXPECT_EQ(run.out,
            "Help: could not find section 'Ghost' in chapter file 'alpha.tex'\n"
            // the latest \Chapter line before the section names its chapter
            "    Beta ______________________________________________________________ Ghost\n"
            "    B.\n"
            "    Alpha _____________________________________________________________ Alpha\n"
            "    A.\n");
}

TEST(HelpBrowser, NarrowHeaders) {
  // With 40 columns the header is 38 long: indent 4, title 19, right text 11, two blanks and the
  // two underscores that remain, just enough for Heads to recognise it.
  EXPECT_EQ(Heads(Help({"Formulas and Tables"}, {"-x", "40"}).out)[0],
            "    Formulas and Tables __ Typesetting");
  // too narrow: the right text gets only the room that is left
  Output run = Help({"Formulas and Tables"}, {"-x", "30"});
  // 28 characters in all: the indent and title take 23 and two blanks follow, so three letters of
  // "Typesetting" fit. No underscores are left, so Heads would drop this line and it is cut out by
  // hand.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "    Formulas and Tables  Typ");
  run = Help({"Permutation Products"}, {"-x", "20"});
  // At 18 characters even the title on the left is cut, and nothing of the chapter name is shown.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "    Permutation   ");
}

// A request read from a file is answered on standard output, without paging.
TEST(HelpBrowser, RequestsFromAFile) {
  TempDir dir;
  // The middle line does not begin with '?', so it is passed over without output and without
  // ending the run.
  dir.write("requests", "?Cycle Notation\nnot a request\n??cycle\n");
  Output run = RunDriver({"-q", "-h", kManual, "-y", "10", "--from", (dir.path / "requests").string()});
  EXPECT_EQ(run.out,
            "    Cycle Notation _____________________________________________ Permutations\n"
            "    A permutation is written as a product of cycles, such as  (1,2,3).\n"
            "    bf   x   a(b)\n"
            "    cycle _____________________________________________________________ Index\n"
            "    Permutations (cycle notation)\n");
}

// Under a window handler the help output is announced, and it is paged: the
// keys come from standard input.
TEST(HelpBrowser, WindowMode) {
  // The table has 15 lines and the screen 10, so the pager has to stop once. The "q" on standard
  // input answers its prompt and ends the output.
  Output run = RunDriver({"-p", "-q", "-h", kManual, "-y", "10", "--", "Sections"}, "q");
  size_t announce = run.out.find("@h");
  ASSERT_NE(announce, std::string::npos) << run.out;
  EXPECT_LT(announce, run.out.find("Table of Sections"));
  // "Tietze Transformations" is the ninth line of the table and "Tietze Moves" the tenth. The
  // prompt takes the last line of the screen, so the first is shown and the second must be missing
  // after the "q".
  EXPECT_NE(run.out.find("Tietze Transformations"), std::string::npos);
  EXPECT_NE(run.out.find("    -- <space> for more --"), std::string::npos);
  EXPECT_EQ(run.out.find("Tietze Moves"), std::string::npos);
}

}  // namespace
