// The help browser of the DOS build over the fixture manual (or a broken
// manual written for a test): its header lines, its ring of topics, its
// messages and paths, and where its output goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/terminal.h"

namespace fs = std::filesystem;

namespace {

const std::string Driver = std::string(ZEM_DRIVER_DIR) + "/dos_helpdrv";
const std::string Manual = std::string(ZEM_TEST_DIR) + "/fixtures/manual";

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/zemdoshelpXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string &name, const std::string &text) const {
    std::ofstream(path / name, std::ios::binary) << text;
  }
  std::string dir() const { return path.string(); }
};

// Runs the driver without a terminal; no request fails it or writes to the
// error output.
std::string RunDriver(const std::vector<std::string> &args, const std::string &input = "") {
  RunResult r = RunProgram(Driver, args, input, {}, true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r.out;
}

// Request lines ("?topic") on standard input, over the manual in dir.
std::string HelpLines(const std::string &lines, const std::string &dir = Manual,
                      const std::vector<std::string> &options = {}) {
  std::vector<std::string> args = {"-q", "-h", dir};
  args.insert(args.end(), options.begin(), options.end());
  return RunDriver(args, lines);
}

// The header lines and messages of an output: what each request showed.
std::vector<std::string> Heads(const std::string &out) {
  std::vector<std::string> heads;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Help: ", 0) == 0 || line.find(" __") != std::string::npos) heads.push_back(line);
  return heads;
}

const std::string Welcome = "    Welcome to Zem ___________________________________________ Welcome to Zem";
const std::string Chapters = "    Table of Chapters _____________________________________ Table of Contents";
const std::string Sections = "    Table of Sections _____________________________________ Table of Contents";
const std::string Copyright = "    Copyright _____________________________________________________ Copyright";
const std::string Cycle = "    Cycle Notation _____________________________________________ Permutations";
const std::string Verbatim = "    Verbatim Examples ___________________________________________ Typesetting";

// Every header is 77 characters wide, whatever the width of the screen.
TEST(DosHelp, HeadersToTheColumn) {
  std::string word40(40, 'w');
  std::vector<std::string> expected = {
      Welcome,
      Chapters,
      Sections,
      Copyright,
      Cycle,
      "    cycle _____________________________________________________________ Index",
      "    " + word40 + " __________________________ Index",
  };
  for (const char *cols : {"20", "80", "200"}) {
    std::string out = HelpLines("?\n?Chapters\n?Sections\n?Copyright\n?Cycle Notation\n??cycle\n??" + word40 +
                                    "xyz\n",
                                Manual, {"-x", cols});
    std::vector<std::string> heads = Heads(out);
    EXPECT_EQ(heads, expected) << cols;
    for (const std::string &h : heads) EXPECT_EQ(h.size(), 77u) << h;
  }
  // A section title keeps 40 characters; the chapter title ends in column 77.
  TempDir dir;
  std::string longTitle = "A Section Title Far Longer Than Forty Characters, Even Longer Than Sixty-Three";
  std::string longChapter = "A Chapter Title So Long That It Leaves No Room At All For Any Underscores Here";
  dir.write("manual.toc", "\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n"
                          "\\contentsline {section}{\\numberline {1.1}" + longTitle + "}{1}\n"
                          "\\contentsline {section}{\\numberline {1.2}Beta}{1}\n");
  dir.write("manual.tex", "\\Include{alpha}\n");
  dir.write("alpha.tex", "\\Chapter{Alpha}\nA.\n\\Section{" + longTitle + "}\nL.\n%%%%%%%%%%%%%%%%\n\\Chapter{" + longChapter +
                             "}\n\\Section{Beta}\nB.\n");
  EXPECT_EQ(HelpLines("?A Section\n?Beta\n", dir.dir()),
            "    A Section Title Far Longer Than Forty Ch __________________________ Alpha\n"
            "    L.\n"
            "    Beta  A Chapter Title So Long That It Leaves No Room At All For Any Under\n"
            "    B.\n");
  // The ring keeps 63 characters of a title.
  EXPECT_EQ(Heads(HelpLines("?A Section\n?+\n", dir.dir()))[1],
            "Help: '" + longTitle.substr(0, 63) + "' was the last help section you have read so far");
}

// The fixture's sixteen pages besides the welcome page, in the order shown.
const char *const Topics[] = {"Chapters", "Sections", "Copyright", "About Zem", "First Steps", "Help Pages",
                              "Help", "Permutations", "Cycle Notation", "Permutation Products",
                              "Tietze Transformations", "Tietze Moves", "Tietze Records", "Typesetting",
                              "Formulas and Tables", "Verbatim Examples"};

// Every topic shown goes into the next slot of a ring of 16: after seventeen
// topics the first is overwritten, sixteen steps back come round to the
// current one, and a topic shown from a slot goes back into it.
TEST(DosHelp, RingOfSixteenTopics) {
  std::string lines = "?Welcome to Zem\n";
  for (const char *t : Topics) lines += std::string("?") + t + "\n";
  lines += "?" + std::string(16, '-') + "\n";  // the current topic
  lines += "?" + std::string(15, '-') + "\n";  // the oldest kept: the second
  lines += "?-\n";                             // one before it: the newest
  lines += "?+\n?+\n";                         // forward again, round the ring
  lines += "?\n";                              // shown again, into the next slot
  std::vector<std::string> heads = Heads(HelpLines(lines));
  ASSERT_EQ(heads.size(), 23u);
  EXPECT_EQ(heads[0], Welcome);
  EXPECT_EQ(heads[1], Chapters);
  EXPECT_EQ(heads[16], Verbatim);
  EXPECT_EQ(heads[17], Verbatim);
  EXPECT_EQ(heads[18], Chapters);
  EXPECT_EQ(heads[19], Verbatim);
  EXPECT_EQ(heads[20], Chapters);
  EXPECT_EQ(heads[21], Sections);
  EXPECT_EQ(heads[22], Sections);
}

TEST(DosHelp, StepsOntoEmptySlots) {
  struct Case {
    std::string lines;
    std::vector<std::string> heads;
  } cases[] = {
      // one '-' onto an empty slot: the current topic stays
      {"?-\n?\n", {"Help: this section has no previous section", Welcome}},
      // two: one step further back
      {"?Cycle Notation\n?--\n?\n", {Cycle, "Help: this section has no previous section", Welcome}},
      // back and forth between two topics
      {"?Cycle Notation\n?-\n?+\n?+\n",
       {Cycle, Welcome, Cycle, "Help: 'Cycle Notation' was the last help section you have read so far"}},
      // '+' at the newest topic; several '+' test only the slot they reach
      {"?Cycle Notation\n?+\n?++\n",
       {Cycle, "Help: 'Cycle Notation' was the last help section you have read so far",
        "Help: '' was the last help section you have read so far"}},
      // an index request is not stored: the topic before it is still current
      {"?Cycle Notation\n??cycle\n?\n?-\n",
       {Cycle, "    cycle _____________________________________________________________ Index", Cycle, Cycle}},
      // moves from the current topic
      {"?Cycle Notation\n?>\n?<\n?<<\n?>>\n",
       {Cycle, "    Permutation Products _______________________________________ Permutations", Cycle,
        "    Permutations _______________________________________________ Permutations",
        "    Tietze Transformations ___________________________ Tietze Transformations"}},
  };
  for (const Case &c : cases) EXPECT_EQ(Heads(HelpLines(c.lines)), c.heads) << c.lines;
}

// The pages' texts are those of the shared browser.
TEST(DosHelp, Pages) {
  EXPECT_EQ(HelpLines("?Cycle Notation\n"),
            Cycle + "\n"
                    "    A permutation is written as a product of cycles, such as  (1,2,3).\n"
                    "    bf   x   a(b)\n");
  EXPECT_EQ(HelpLines("?chapters\n"), Chapters + "\n"
                                                 "    About Zem\n"
                                                 "    Permutations\n"
                                                 "    Tietze Transformations\n"
                                                 "    Typesetting\n");
  EXPECT_EQ(HelpLines("??e\n"), "    e _________________________________________________________________ Index\n"
                                "    Permutations\n    Tietze\n    prompt (zem>)\n");
  std::string welcome = HelpLines("?\n");
  EXPECT_EQ(welcome.substr(0, Welcome.size() + 22), Welcome + "\n\n    Welcome to Zem.\n");
  EXPECT_EQ(std::count(welcome.begin(), welcome.end(), '\n'), 14);
}

// Each message of the browser, as its request meets it.
TEST(DosHelp, Messages) {
  TempDir dir;
  const std::string d = dir.dir() + "\\";
  const std::string toc = "\\contentsline {chapter}{\\numberline {1}Alpha}{1}\n"
                          "\\contentsline {section}{\\numberline {1.1}Ghost}{2}\n"
                          "\\contentsline {chapter}{\\numberline {2}Omega}{3}\n";
  struct Step {
    const char *file;  // written before the request, "" for none
    std::string text;
    std::string request;
    std::string out;
  } steps[] = {
      {"", "", "?Alpha\n",
       "Help: cannot open the table of contents file '" + d + "manual.toc'\nmaybe use the option '-h <hlpname>'?\n"},
      {"", "", "??alpha\n",
       "Help: cannot open the index file '" + d + "manual.idx'\nmaybe use the option '-h <hlpname>'?\n"},
      {"", "", "?Copyright\n",
       "Help: cannot open the copyright file '" + d + "copyrigh.tex'\nmaybe use the option '-h <helpname>'?\n"},
      {"manual.toc", toc, "?Alpha\n",
       "Help: cannot open the manual file '" + d + "manual.tex'\nmaybe use the option '-h <hlpname>'?\n"},
      {"manual.tex", "\\Include{alpha}\n\\Include{omegaomegaomega}\n", "?Alpha\n",
       "Help: cannot open the chapter file '" + d + "alpha.tex'\nmaybe use the option '-h <hlpname>'?\n"},
      // a chapter file's base name keeps 9 characters in its path
      {"omegaomeg.tex", "\\Chapter{Omega}\nO.\n", "?Omega\n",
       "    Omega _____________________________________________________________ Omega\n    O.\n"},
      {"alpha.tex", "\\Chapter{Alpha}\nA.\n%%%%%%%%%%%%%%%%\n", "?Ghost\n",
       "Help: could not find section 'Ghost' in chapter file '" + d + "alpha.tex'\n"},
      {"", "", "?Alpha\n?<\n?<<\n", "    Alpha _____________________________________________________________ Alpha\n"
                                   "    A.\n"
                                   "Help: the last section is the first one\n"
                                   "Help: the last section is the first one\n"},
      {"", "", "?Omega\n?>\n?>>\n", "    Omega _____________________________________________________________ Omega\n"
                                   "    O.\n"
                                   "Help: the last section is the last one\n"
                                   "Help: the last section is in the last chapter\n"},
      {"", "", "?Beta\n", "Help: no section with this name was found\n"},
      {"manual.idx", "%\n\\indexentry{Alpha}{1}\n%\n", "??alpha\n",
       "    alpha _____________________________________________________________ Index\n"
       "    Alpha\n"
       "Help: index file is garbage\n"},
      // a table that was malformed is not stored: Omega is still the current
      // topic (the search for it ends before the malformed line)
      {"manual.toc", toc + "garbage\n", "?Omega\n?Chapters\n?\n",
       "    Omega _____________________________________________________________ Omega\n"
       "    O.\n"
       "    Table of Chapters _____________________________________ Table of Contents\n"
       "    Alpha\n"
       "    Omega\n"
       "Help: contentsline is garbage in 'manual.toc'"
       "    Omega _____________________________________________________________ Omega\n"
       "    O.\n"},
  };
  // The files are written one after the other, each before its request.
  for (const Step &s : steps) {
    if (s.file[0] != '\0') dir.write(s.file, s.text);
    EXPECT_EQ(HelpLines(s.request, dir.dir()), s.out) << s.request;
  }
  EXPECT_EQ(HelpLines("?Tietze\n"),
            "Help: several sections match this topic\nTietze Transformations\nTietze Moves\nTietze Records\n");
}

// The paths keep the help directory to 244 characters before "manual.toc" and
// the other files named manual, 242 before "copyrigh.tex", and 243 before a
// chapter's base name; the default directory is the library path's with
// "lib" turned into "doc".
TEST(DosHelp, Paths) {
  std::string help(250, 'h');
  std::string out = HelpLines("?Alpha\n??x\n?Copyright\n", help);
  EXPECT_EQ(out, "Help: cannot open the table of contents file '" + help.substr(0, 244) +
                     "manual.toc'\nmaybe use the option '-h <hlpname>'?\n"
                     "Help: cannot open the index file '" +
                     help.substr(0, 244) +
                     "manual.idx'\nmaybe use the option '-h <hlpname>'?\n"
                     "Help: cannot open the copyright file '" +
                     help.substr(0, 242) + "copyrigh.tex'\nmaybe use the option '-h <helpname>'?\n");
  EXPECT_EQ(RunDriver({"-q", "-l", "/nowhere/lib/zem/lib", "--", "Chapters"}),
            "Help: cannot open the table of contents file '/nowhere/lib/zem/doc\\manual.toc'\n"
            "maybe use the option '-h <hlpname>'?\n");
}

// Paging only for a request from the terminal, with line editing in raw
// mode; the output goes to standard output.
TEST(DosHelp, PagingOnlyOnTheTerminal) {
  const std::string prompt = "    -- <space> for more --";
  {
    Terminal t(Driver, {"-q", "-h", Manual, "-y", "10", "--", "Sections"});
    ASSERT_GT(t.pid, 0);
    ASSERT_TRUE(t.waitFor(prompt)) << t.screen;
    t.type("q");
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen.find("Typesetting"), std::string::npos) << t.screen;
  }
  TempDir dir;
  dir.write("requests", "?Sections\n");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-q", "-h", Manual, "-y", "10", "-f", "--", "Sections"},
        std::vector<std::string>{"-q", "-h", Manual, "-y", "10", "--from", dir.dir() + "/requests"}}) {
    Terminal t(Driver, args);
    ASSERT_GT(t.pid, 0);
    EXPECT_EQ(t.finish(), 0);
    EXPECT_EQ(t.screen.find(prompt), std::string::npos) << t.screen;
    EXPECT_NE(t.screen.find("        Verbatim Examples\n"), std::string::npos) << t.screen;
  }
}

}  // namespace
