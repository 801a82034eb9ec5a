// The manual in doc/ and the start-up library in lib/, as the checkout ships
// them: the table of contents and the index are what tools/mkmanual makes,
// every built-in that the interpreter installs has its section, the help
// browser shows every section, every example prints what it shows, and a
// start from the checkout prints the banner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/eval.h"
#include "kernel/idents.h"
#include "kernel/zem.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

namespace {

const std::string Zem = ZEM_BINARY;
const fs::path Root = fs::path(ZEM_TEST_DIR).parent_path();
const fs::path Doc = Root / "doc";

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool StartsWith(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/zemmanualXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

// Runs a program with its standard error joined to its standard output, so
// that messages and values keep their order.
RunResult RunJoined(const std::vector<std::string> &args, const std::string &input,
                    const fs::path &cwd) {
  std::string script = "cd \"$1\" && shift && exec \"$@\" 2>&1";
  std::vector<std::string> all = {"-c", script, "sh", cwd.string()};
  all.insert(all.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", all, input);
}

// ---- the chapter files --------------------------------------------------------

struct Section {
  std::string title, file;
  int line;                        // of the heading
  std::vector<std::string> text;   // the lines up to the end line
};

// The chapters that manual.tex includes, in order.
std::vector<std::string> ChapterFiles() {
  std::vector<std::string> names;
  for (const std::string &l : Lines(ReadFile(Doc / "manual.tex")))
    if (StartsWith(l, "\\Include{")) names.push_back(l.substr(9, l.find('}') - 9));
  return names;
}

std::vector<Section> Sections() {
  std::vector<Section> sections;
  for (const std::string &name : ChapterFiles()) {
    std::vector<std::string> lines = Lines(ReadFile(Doc / (name + ".tex")));
    bool open = false;
    for (size_t i = 0; i < lines.size(); i++) {
      const std::string &l = lines[i];
      if (StartsWith(l, "\\Chapter{") || StartsWith(l, "\\Section{")) {
        sections.push_back({l.substr(9, l.find('}') - 9), name + ".tex", int(i + 1), {}});
        open = true;
      } else if (StartsWith(l, "%%%%%%%%%%%%%%%%")) {
        open = false;
      } else if (open) {
        sections.back().text.push_back(l);
      }
    }
  }
  return sections;
}

// The names that the interpreter binds to built-in functions at start-up.
std::set<std::string> InstalledBuiltins() {
  static char arg0[] = "zem", arg1[] = "-q", arg2[] = "-r";
  static char *argv[] = {arg0, arg1, arg2, nullptr};
  StartInterpreter(3, argv);
  std::set<std::string> names;
  uint32_t slots = BagSize(HdIdenttab) / 4;
  for (uint32_t i = 0; i < slots; i++) {
    Handle var = PtrBag(HdIdenttab)[i];
    if (var == 0) continue;
    Handle value = PtrBag(var)[0];
    if (value != 0 && !IsSmallInt(value) && BagType(value) == TFuncInt) names.insert(VarName(var));
  }
  return names;
}

// ---- tests ------------------------------------------------------------------------

TEST(Manual, TableOfContentsAndIndexAreCurrent) {
  TempDir out;
  RunResult r = RunProgram("/bin/sh", {(Root / "tools/mkmanual").string(), Doc.string(), out.path.string()}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char *file : {"manual.toc", "manual.idx"})
    EXPECT_TRUE(ReadFile(Doc / file) == ReadFile(out.path / file))
        << "doc/" << file << " is out of date: run tools/mkmanual";
}

// The generator refuses what the browser could not show.
TEST(Manual, GeneratorRefusesBrokenChapters) {
  struct Case {
    const char *chapter, *message;
  } cases[] = {
      {"\\Chapter{A}\ntext\n%%%%%%%%%%%%%%%%\n\\Section{B}\nb\n", "the last section has no end line"},
      {"\\Chapter{A}\n\\Section{B}\n%%%%%%%%%%%%%%%%\n", "the section before B has no end line"},
      {"\\Chapter{A}\n%%%%%%%%%%%%%%%%\n\\Section{a}\n%%%%%%%%%%%%%%%%\n", "the title a is also used at"},
      {"\\Chapter{A}\n%%%%%%%%%%%%%%%%\n\\Section{1st}\n%%%%%%%%%%%%%%%%\n", "must begin with a letter"},
      {"\\Chapter{A}\n%%%%%%%%%%%%%%%%\n\\Section{Copyright}\n%%%%%%%%%%%%%%%%\n", "keeps this title"},
      {"\\Chapter{A}\nsee \\index{x}\n%%%%%%%%%%%%%%%%\n", "must begin with \\index{"},
      {"\\Section{B}\n%%%%%%%%%%%%%%%%\n", "a \\Section before the \\Chapter line"},
      {"\\Chapter{A\n%%%%%%%%%%%%%%%%\n", "no closing brace"},
  };
  for (const Case &c : cases) {
    TempDir dir;
    std::ofstream(dir.path / "manual.tex") << "\\Include{one}\n";
    std::ofstream(dir.path / "one.tex") << c.chapter;
    RunResult r = RunProgram("/bin/sh", {(Root / "tools/mkmanual").string(), dir.path.string(),
                                         (dir.path / "out").string()}, "");
    EXPECT_EQ(r.status, 1) << c.chapter;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.chapter << r.err;
    EXPECT_FALSE(fs::exists(dir.path / "out" / "manual.toc")) << c.chapter;
  }
}

// Every built-in has a section titled with its exact name, which shows its
// usage line.  The list of built-ins is the one the interpreter installs.
TEST(Manual, EveryBuiltinHasASection) {
  std::map<std::string, const Section *> byTitle;
  std::vector<Section> sections = Sections();
  for (const Section &s : sections) byTitle[s.title] = &s;
  std::set<std::string> builtins = InstalledBuiltins();
  ASSERT_GT(builtins.size(), 40u);
  ASSERT_TRUE(builtins.count("Print"));
  std::string missing, noUsage;
  for (const std::string &name : builtins) {
    auto it = byTitle.find(name);
    if (it == byTitle.end()) {
      missing += " " + name;
      continue;
    }
    bool usage = false;
    for (const std::string &l : it->second->text) usage = usage || StartsWith(l, "|" + name + "(");
    if (!usage) noUsage += " " + name;
  }
  EXPECT_EQ(missing, "") << "built-ins without a section \\Section{<name>} in doc/";
  EXPECT_EQ(noUsage, "") << "sections without a usage line |<name>( ... )|";
}

// The browser finds and shows every section of the table of contents.
TEST(Manual, BrowserShowsEverySection) {
  std::vector<Section> sections = Sections();
  std::string requests;
  for (const Section &s : sections) requests += "?" + s.title + "\n";
  RunResult r = RunJoined({Zem, "-q", "-r", "-n"}, requests, Root);
  std::vector<std::string> heads;
  for (const std::string &l : Lines(r.out)) {
    EXPECT_FALSE(StartsWith(l, "Help: ")) << l;
    if (l.find(" __") != std::string::npos && StartsWith(l, "    ")) heads.push_back(l);
  }
  ASSERT_EQ(heads.size(), sections.size()) << r.out;
  for (size_t i = 0; i < sections.size(); i++)
    EXPECT_TRUE(StartsWith(heads[i], "    " + sections[i].title + " _")) << heads[i];
}

// ---- examples -------------------------------------------------------------------

struct Example {
  std::string where, input;
  std::vector<std::string> output;
};

// The verbatim blocks that begin with "|    zem> ", unless a comment line
// "%unchecked" stands right before them.
std::vector<Example> Examples() {
  std::vector<Example> examples;
  for (const std::string &name : ChapterFiles()) {
    std::vector<std::string> lines = Lines(ReadFile(Doc / (name + ".tex")));
    for (size_t i = 0; i < lines.size(); i++) {
      if (!StartsWith(lines[i], "|    zem> ")) continue;
      bool unchecked = i > 0 && StartsWith(lines[i - 1], "%unchecked");
      Example ex{name + ".tex:" + std::to_string(i + 1), "", {}};
      for (size_t k = i;; k++) {
        EXPECT_LT(k, lines.size()) << ex.where << ": the example has no closing '|'";
        if (k >= lines.size()) return examples;
        std::string l = lines[k];
        bool last = !l.empty() && l.back() == '|';
        if (k == i) l.erase(0, 1);
        if (last) l.pop_back();
        if (StartsWith(l, "    zem> ")) ex.input += l.substr(9) + "\n";
        else if (StartsWith(l, "    > ")) ex.input += l.substr(6) + "\n";
        else ex.output.push_back(StartsWith(l, "    ") ? l.substr(4) : l);
        if (last) {
          i = k;
          break;
        }
      }
      if (!unchecked) examples.push_back(ex);
    }
  }
  return examples;
}

TEST(Manual, ExamplesPrintWhatTheyShow) {
  std::vector<Example> examples = Examples();
  ASSERT_GT(examples.size(), 50u);
  for (const Example &ex : examples) {
    TempDir cwd;
    RunResult r = RunJoined({Zem, "-q", "-r", "-n"}, ex.input, cwd.path);
    EXPECT_EQ(r.status, 0) << ex.where;
    std::string want;
    for (const std::string &l : ex.output) want += l + "\n";
    std::string got = r.out;
    if (!got.empty() && got.back() != '\n') got += "\n";
    EXPECT_EQ(got, want) << "the example at doc/" << ex.where;
  }
}

// ---- a start from the checkout ---------------------------------------------------

TEST(Checkout, StartPrintsTheBannerFromTheLibrary) {
  // From the checkout's root the library is found: a banner, no warning.
  std::string script = "cd \"$1\" && exec \"$2\" -r";
  RunResult r = RunProgram("/bin/sh", {"-c", script, "sh", Root.string(), Zem}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], std::string("Zem ") + VersionText);
  EXPECT_NE(lines[1].find("'?'"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("quit;"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("Ctrl-D"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "zem> ");
  // -q and -b leave the banner out; -q also the prompt.
  for (const char *option : {"-q", "-b"}) {
    r = RunProgram("/bin/sh", {"-c", script + " " + option, "sh", Root.string(), Zem}, "");
    EXPECT_EQ(r.err, "") << option;
    EXPECT_EQ(r.out, std::string(option) == "-q" ? "" : "zem> ") << option;
  }
  // From elsewhere, -l names the library.
  TempDir away;
  r = RunProgram("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" -r -l \"$3\"", "sh", away.path.string(), Zem,
                             (Root / "lib").string()}, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
}

TEST(Checkout, HelpRequestsShowTheManual) {
  RunResult r = RunJoined({Zem, "-q", "-r", "-n"}, "?\n?Print\n?Chapters\n?Copyright\n", Root);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "    Welcome to Zem ___________________________________________ Welcome to Zem");
  EXPECT_NE(r.out.find("\n    Print ____"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    Print( <obj>... )\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    Table of Chapters ____"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    About Zem\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    Copyright (C) 2026 The Zem Authors\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Help: "), std::string::npos) << r.out;
}

TEST(Checkout, AHelpLineLongerThanOnePieceIsOneRequest) {
  // The tail of the request is past the first piece the scanner reads; it is
  // part of the request, not statements.
  std::string request = "?" + std::string(300, 'x') + " Print(\"ran\"); y := 1;\n";
  for (const char *end : {"1+1;\n", ""}) {
    RunResult r = RunJoined({Zem, "-q", "-r", "-n"}, request + end, Root);
    EXPECT_NE(r.out.find("no section with this name was found"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("ran"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("rror"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("2\n") != std::string::npos, *end != '\0') << r.out;
  }
}

}  // namespace
