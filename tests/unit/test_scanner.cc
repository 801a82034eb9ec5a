// The scanner driven through real input files: tokens, escapes, long texts,
// comments, line joins, syntax-error reports, the input stack and test mode.
#include <gtest/gtest.h>

#include "tests/support/start.h"
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/idents.h"
#include "kernel/korvel.h"
#include "kernel/scanner.h"
#include "system/system.h"

namespace {

std::string WriteTemp(const std::string &text) {
  static int counter = 0;
  std::string path = ::testing::TempDir() + "zem_scan_" + std::to_string(getpid()) + "_" +
                     std::to_string(counter++) + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadAll(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Sends everything printed between construction and Finish to a file.
class Capture {
 public:
  Capture() : path_(WriteTemp("")) { EXPECT_EQ(OpenOutput(path_.c_str()), 1); }
  std::string Finish() {
    EXPECT_EQ(CloseOutput(), 1);
    return ReadAll(path_);
  }

 private:
  std::string path_;
};

struct Tok {
  uint32_t sym;
  std::string value;
  bool operator==(const Tok &o) const { return sym == o.sym && value == o.value; }
};

std::ostream &operator<<(std::ostream &os, const Tok &t) {
  os << "{" << t.sym << ", \"";
  for (unsigned char c : t.value) {
    if (c >= 32 && c < 127)
      os << c;
    else
      os << "\\x" << std::hex << int(c) << std::dec;
  }
  return os << "\"}";
}

bool HasValue(uint32_t sym) {
  return sym == S_IDENT || sym == S_INT || sym == S_STRING || sym == S_CHAR;
}

// Opens the text as an input file and reads its tokens up to the end of input.
std::vector<Tok> Scan(const std::string &text) {
  std::string path = WriteTemp(text);
  EXPECT_EQ(OpenInput(path.c_str()), 1);
  std::vector<Tok> toks;
  for (int i = 0; i < 100000; i++) {
    GetSymbol();
    if (Symbol == S_EOF) break;
    toks.push_back({Symbol, HasValue(Symbol) ? std::string(Value, ValueLen) : ""});
  }
  EXPECT_EQ(CloseInput(), 1);
  return toks;
}

class ScannerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartModules(UpToIdents); }
  void SetUp() override {
    SyNrCols = 256;  // messages with long file names stay on one line
    NrError = 0;
  }
};

// ---- tokens -----------------------------------------------------------------

TEST_F(ScannerTest, EveryKeywordAndRecIsAnIdentifier) {
  const std::pair<const char *, uint32_t> keywords[] = {
      {"and", S_AND},       {"do", S_DO},         {"elif", S_ELIF},   {"else", S_ELSE},
      {"end", S_END},       {"fi", S_FI},         {"for", S_FOR},     {"function", S_FUNCTION},
      {"if", S_IF},         {"in", S_IN},         {"local", S_LOCAL}, {"mod", S_MOD},
      {"not", S_NOT},       {"od", S_OD},         {"or", S_OR},       {"quit", S_QUIT},
      {"repeat", S_REPEAT}, {"return", S_RETURN}, {"then", S_THEN},   {"until", S_UNTIL},
      {"while", S_WHILE},
  };
  for (auto [text, sym] : keywords) {
    auto toks = Scan(text);
    ASSERT_EQ(toks.size(), 1u) << text;
    EXPECT_EQ(toks[0].sym, sym) << text;
  }
  // Near misses and rec are identifiers.
  for (const char *text : {"rec", "iff", "i", "ands", "Do", "functions", "whilE", "od_"}) {
    auto toks = Scan(text);
    EXPECT_EQ(toks, (std::vector<Tok>{{S_IDENT, text}})) << text;
  }
}

TEST_F(ScannerTest, OperatorsAndPunctuation) {
  auto toks = Scan(". .. [ { ] } ( ) , := ; = < > <> <= >= + - * / ^ -> ~ : ! @");
  std::vector<uint32_t> want = {S_DOT,    S_DOTDOT, S_LBRACK, S_LBRACE,    S_RBRACK, S_RBRACE,
                                S_LPAREN, S_RPAREN, S_COMMA,  S_ASSIGN,    S_SEMICOLON,
                                S_EQ,     S_LT,     S_GT,     S_NE,        S_LE,     S_GE,
                                S_PLUS,   S_MINUS,  S_MULT,   S_DIV,       S_POW,    S_MAPTO,
                                S_IDENT,  S_ILLEGAL, S_ILLEGAL, S_ILLEGAL};
  ASSERT_EQ(toks.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(toks[i].sym, want[i]) << i;
  EXPECT_EQ(toks[23].value, "~");
  // Two-character tokens need no blanks; a ':' before a blank is illegal.
  EXPECT_EQ(Scan("a:=b..c<>d"),
            (std::vector<Tok>{{S_IDENT, "a"}, {S_ASSIGN, ""}, {S_IDENT, "b"}, {S_DOTDOT, ""},
                              {S_IDENT, "c"}, {S_NE, ""}, {S_IDENT, "d"}}));
  EXPECT_EQ(Scan("x : = 1"), (std::vector<Tok>{{S_IDENT, "x"}, {S_ILLEGAL, ""}, {S_EQ, ""},
                                               {S_INT, "1"}}));
  EXPECT_EQ(Scan("1..2"), (std::vector<Tok>{{S_INT, "1"}, {S_DOTDOT, ""}, {S_INT, "2"}}));
  EXPECT_EQ(Scan("x->-y"), (std::vector<Tok>{{S_IDENT, "x"}, {S_MAPTO, ""}, {S_MINUS, ""},
                                              {S_IDENT, "y"}}));
}

TEST_F(ScannerTest, NumbersIdentifiersAndEscapes) {
  struct Case {
    std::string input;
    std::vector<Tok> want;
  } cases[] = {
      {"123", {{S_INT, "123"}}},
      {"12ab", {{S_IDENT, "12ab"}}},
      {"007", {{S_INT, "007"}}},
      {"1_000", {{S_IDENT, "1_000"}}},
      {"_x1 X_y", {{S_IDENT, "_x1"}, {S_IDENT, "X_y"}}},
      {"a\\ b", {{S_IDENT, "a b"}}},
      {"\\while", {{S_IDENT, "while"}}},
      {"\\if", {{S_IDENT, "if"}}},
      {"a\\nb\\tc\\rd\\be\\c", {{S_IDENT, "a\nb\tc\rd\be" "c"}}},
      {"1\\c2", {{S_IDENT, "1\x03" "2"}}},
      // a '\' before the line end joins the next line
      {"ab\\\ncd", {{S_IDENT, "abcd"}}},
      {"wh\\\nile", {{S_IDENT, "while"}}},
      {"123\\\n456 7", {{S_INT, "123456"}, {S_INT, "7"}}},
      // ... and before any character it only separates tokens
      {"\\\n  if x", {{S_IF, ""}, {S_IDENT, "x"}}},
      // letters are ASCII only: bytes 0xE9 and 0xFF are illegal characters
      {"a\xe9z", {{S_IDENT, "a"}, {S_ILLEGAL, ""}, {S_IDENT, "z"}}},
      {"\xff", {{S_ILLEGAL, ""}}},
      {"x\xffy", {{S_IDENT, "x"}, {S_ILLEGAL, ""}, {S_IDENT, "y"}}},
      // a NUL byte is a character: it does not end the line
      {std::string("a\0b;\n", 5), {{S_IDENT, "a"}, {S_ILLEGAL, ""}, {S_IDENT, "b"}, {S_SEMICOLON, ""}}},
  };
  for (const Case &c : cases) EXPECT_EQ(Scan(c.input), c.want) << c.input;
  EXPECT_EQ(NrError, 0);
}

TEST_F(ScannerTest, LongIdentifiersAndIntegersAreCutAt1023) {
  std::string a1023(1023, 'a'), a1500(1500, 'a');
  EXPECT_EQ(Scan(a1023 + " b"), (std::vector<Tok>{{S_IDENT, a1023}, {S_IDENT, "b"}}));
  // Longer identifiers keep their first 1023 characters, silently.
  EXPECT_EQ(Scan(a1500 + " b"), (std::vector<Tok>{{S_IDENT, a1023}, {S_IDENT, "b"}}));
  EXPECT_EQ(NrError, 0);
  // An identifier that begins with a digit is cut the same way.
  EXPECT_EQ(Scan("9" + a1500), (std::vector<Tok>{{S_IDENT, "9" + a1023.substr(1)}}));
  EXPECT_EQ(NrError, 0);

  // Integers may run over several lines with '\', up to 1023 digits.
  std::string digits;
  std::string text;
  for (int i = 0; i < 9; i++) {
    digits += std::string(113, char('1' + i));
    text += std::string(113, char('1' + i)) + "\\\n";
  }
  digits += "123456";
  text += "123456";
  ASSERT_EQ(digits.size(), 1023u);
  EXPECT_EQ(Scan(text), (std::vector<Tok>{{S_INT, digits}}));
  EXPECT_EQ(NrError, 0);

  Capture cap;
  Scan(digits + "7;");
  std::string out = cap.Finish();
  EXPECT_EQ(NrError, 1);
  EXPECT_NE(out.find("Syntax error: integer must have less than 1024 digits"), std::string::npos)
      << out;
}

TEST_F(ScannerTest, StringsAndCharacters) {
  struct Case {
    std::string input;
    std::vector<Tok> want;
  } cases[] = {
      {"\"abc\"", {{S_STRING, "abc"}}},
      {"\"\"", {{S_STRING, ""}}},
      {"\"a\\nb\\tc\\rd\\be\\cf\"", {{S_STRING, "a\nb\tc\rd\be\x03" "f"}}},
      {"\"q\\\"q\\\\q\\zq\"", {{S_STRING, "q\"q\\qzq"}}},
      {"\"ab\\\ncd\"", {{S_STRING, "abcd"}}},
      {"\"# not a comment\" x", {{S_STRING, "# not a comment"}, {S_IDENT, "x"}}},
      {"\"\xff\xe9\"", {{S_STRING, "\xff\xe9"}}},
      {std::string("\"a\0b\"", 5), {{S_STRING, std::string("a\0b", 3)}}},
      {"'a'", {{S_CHAR, "a"}}},
      {"'\\n' '\\t' '\\c'", {{S_CHAR, "\n"}, {S_CHAR, "\t"}, {S_CHAR, "\x03"}}},
      {"'\\'' '\\\\' '\"'", {{S_CHAR, "'"}, {S_CHAR, "\\"}, {S_CHAR, "\""}}},
      {"'\\\nz'", {{S_CHAR, "z"}}},
      {"'\xff'", {{S_CHAR, "\xff"}}},
  };
  for (const Case &c : cases) EXPECT_EQ(Scan(c.input), c.want) << c.input;
  EXPECT_EQ(NrError, 0);

  std::string s1023(1023, 's');
  EXPECT_EQ(Scan("\"" + s1023 + "\""), (std::vector<Tok>{{S_STRING, s1023}}));
  EXPECT_EQ(NrError, 0);
}

TEST_F(ScannerTest, CommentsBlanksAndTheEndOfInput) {
  EXPECT_EQ(Scan("x := 1; # comment ; y\n"),
            (std::vector<Tok>{{S_IDENT, "x"}, {S_ASSIGN, ""}, {S_INT, "1"}, {S_SEMICOLON, ""}}));
  EXPECT_EQ(Scan("a#c1\r\n#c2\n\t\f\rb # at the end"),
            (std::vector<Tok>{{S_IDENT, "a"}, {S_IDENT, "b"}}));
  EXPECT_TRUE(Scan("").empty());
  EXPECT_TRUE(Scan("   \n\n # only a comment").empty());

  // The end of input is sticky until the input is closed.
  std::string path = WriteTemp("last");
  ASSERT_EQ(OpenInput(path.c_str()), 1);
  GetSymbol();
  EXPECT_EQ(Symbol, S_IDENT);
  for (int i = 0; i < 3; i++) {
    GetSymbol();
    EXPECT_EQ(Symbol, S_EOF);
  }
  EXPECT_EQ(CloseInput(), 1);
}

TEST_F(ScannerTest, AfterAStatementTheScannerStandsBehindItsSemicolon) {
  std::string path = WriteTemp("x;; y; ;\n");
  ASSERT_EQ(OpenInput(path.c_str()), 1);
  GetSymbol();
  GetSymbol();
  ASSERT_EQ(Symbol, S_SEMICOLON);
  EXPECT_EQ(*In, ';');
  GetSymbol();
  GetSymbol();
  GetSymbol();
  ASSERT_EQ(Symbol, S_SEMICOLON);
  EXPECT_EQ(*In, ' ');
  EXPECT_EQ(CloseInput(), 1);
}

// ---- syntax errors ----------------------------------------------------------

// Reads tokens of text until the nth illegal one, reports text there, and
// answers what was printed.
std::string ErrorAtIllegal(const std::string &input, const std::string &message, int nth = 1,
                           std::string *path = nullptr) {
  std::string p = WriteTemp(input);
  if (path) *path = p;
  Capture cap;
  EXPECT_EQ(OpenInput(p.c_str()), 1);
  int seen = 0;
  for (int i = 0; i < 1000; i++) {
    GetSymbol();
    if (Symbol == S_EOF) break;
    if (Symbol == S_ILLEGAL && ++seen == nth) {
      SyntaxError(message.c_str());
      break;
    }
  }
  EXPECT_EQ(CloseInput(), 1);
  return cap.Finish();
}

TEST_F(ScannerTest, SyntaxErrorShowsFileLineAndCaret) {
  std::string path;
  std::string out = ErrorAtIllegal("x := 1;\n  y : z;\n", "bad", 1, &path);
  EXPECT_EQ(out, "Syntax error: bad in " + path + " line 2\n  y : z;\n    ^\n");
  EXPECT_EQ(NrError, 1);

  // A tab in the line gives a tab in the caret line.
  out = ErrorAtIllegal("\tab\t!\n", "tabs", 1, &path);
  EXPECT_EQ(out, "Syntax error: tabs in " + path + " line 1\n\tab\t!\n\t  \t^\n");

  // Control bytes of the line are echoed as blanks and leave the output as it was.
  out = ErrorAtIllegal(std::string("a\x01\x02\x03\0!\n", 7), "controls", 5, &path);
  EXPECT_EQ(out, "Syntax error: controls in " + path + " line 1\na    !\n     ^\n");

  // The caret stands under the last character of a longer token.
  NrError = 0;
  path = WriteTemp("\n\n\nfoo := barbaz;");
  {
    Capture cap;
    ASSERT_EQ(OpenInput(path.c_str()), 1);
    GetSymbol();
    GetSymbol();
    GetSymbol();
    ASSERT_EQ(Symbol, S_IDENT);
    SyntaxError("here");
    EXPECT_EQ(CloseInput(), 1);
    // The last line has no line end of its own: one is added.
    EXPECT_EQ(cap.Finish(), "Syntax error: here in " + path + " line 4\nfoo := barbaz;\n" +
                                std::string(12, ' ') + "^\n");
  }
}

TEST_F(ScannerTest, OneMessageALineButEveryErrorCounted) {
  std::string path = WriteTemp("! ! !\n!\n");
  Capture cap;
  ASSERT_EQ(OpenInput(path.c_str()), 1);
  for (int i = 0; i < 4; i++) {
    GetSymbol();
    ASSERT_EQ(Symbol, S_ILLEGAL);
    SyntaxError(i < 3 ? "first line" : "second line");
  }
  EXPECT_EQ(NrError, 4);
  EXPECT_EQ(NrErrLine, 1);
  EXPECT_EQ(CloseInput(), 1);
  EXPECT_EQ(cap.Finish(), "Syntax error: first line in " + path + " line 1\n! ! !\n^\n" +
                              "Syntax error: second line in " + path + " line 2\n!\n^\n");
}

TEST_F(ScannerTest, StringErrors) {
  // A raw line end is reported once; the string goes on to its closing quote.
  std::string path = WriteTemp("s := \"abc\ndef\nghi\" x\n");
  {
    Capture cap;
    ASSERT_EQ(OpenInput(path.c_str()), 1);
    GetSymbol();
    GetSymbol();
    GetSymbol();
    EXPECT_EQ(Symbol, S_STRING);
    EXPECT_EQ(std::string(Value), "abcdefghi");
    GetSymbol();
    EXPECT_EQ(Symbol, S_IDENT);
    EXPECT_EQ(std::string(Value), "x");
    EXPECT_EQ(CloseInput(), 1);
    EXPECT_EQ(cap.Finish(), "Syntax error: string must not include <newline> in " + path +
                                " line 1\ns := \"abc\n        ^\n");
    EXPECT_EQ(NrError, 1);
  }
  NrError = 0;
  {
    Capture cap;
    auto toks = Scan("\"never closed");
    EXPECT_EQ(toks, (std::vector<Tok>{{S_STRING, "never closed"}}));
    std::string out = cap.Finish();
    EXPECT_EQ(out.rfind("Syntax error: string must end with \" before end of file in ", 0), 0u)
        << out;
    EXPECT_EQ(NrError, 1);
  }
  NrError = 0;
  {
    Capture cap;
    auto toks = Scan("\"" + std::string(1100, 'q') + "\" z");
    ASSERT_EQ(toks.size(), 2u);
    EXPECT_EQ(toks[0].value, std::string(1023, 'q'));
    EXPECT_EQ(toks[1], (Tok{S_IDENT, "z"}));
    std::string out = cap.Finish();
    EXPECT_NE(out.find("Syntax error: string must have less than 1024 characters"),
              std::string::npos);
    EXPECT_EQ(NrError, 1);
  }
  NrError = 0;
  {
    Capture cap;
    auto toks = Scan("'ab'");
    EXPECT_EQ(toks[0], (Tok{S_CHAR, "a"}));
    std::string out = cap.Finish();
    EXPECT_NE(out.find("Syntax error: missing single quote in character constant"),
              std::string::npos);
    EXPECT_EQ(NrError, 2);  // and the stray quote that follows starts another character
  }
}

TEST_F(ScannerTest, MatchSkipsToTheFollowSet) {
  std::string path = WriteTemp("a b ! c ; d\ne\n");
  Capture cap;
  ASSERT_EQ(OpenInput(path.c_str()), 1);
  GetSymbol();
  Match(S_IDENT, "identifier", 0);  // matches and reads on
  EXPECT_EQ(std::string(Value), "b");
  Match(S_ASSIGN, ":=", S_SEMICOLON | S_EOF);
  EXPECT_EQ(Symbol, S_SEMICOLON);
  Match(S_SEMICOLON, ";", S_EOF);
  EXPECT_EQ(std::string(Value), "d");
  Match(S_LBRACK, "[", S_EOF);  // same line: counted, not shown; skips to the end
  EXPECT_EQ(Symbol, S_EOF);
  EXPECT_EQ(NrError, 2);
  EXPECT_EQ(CloseInput(), 1);
  std::string out = cap.Finish();
  EXPECT_EQ(out, "Syntax error: := expected in " + path + " line 1\na b ! c ; d\n  ^\n");

  // Skipping never runs past the end of input, even without it in the
  // follow set; the text is cut at 255 characters.
  path = WriteTemp("x\n");
  Capture cap2;
  ASSERT_EQ(OpenInput(path.c_str()), 1);
  GetSymbol();
  Match(S_LPAREN, std::string(300, 'L').c_str(), S_RPAREN);
  EXPECT_EQ(Symbol, S_EOF);
  EXPECT_EQ(CloseInput(), 1);
  // (The long message line itself is broken with '\\' at the screen width.)
  std::string out2 = cap2.Finish(), joined;
  for (size_t i = 0; i < out2.size(); i++) {
    if (out2[i] == '\\' && i + 1 < out2.size() && out2[i + 1] == '\n')
      i++;
    else
      joined += out2[i];
  }
  EXPECT_EQ(joined, "Syntax error: " + std::string(255, 'L') + " expected in " + path +
                        " line 1\nx\n^\n");
}

// ---- input stack ------------------------------------------------------------

TEST_F(ScannerTest, InputStackResumesAndRefuses) {
  std::string outer = WriteTemp("a b\n");
  std::string inner = WriteTemp("c\n");
  ASSERT_EQ(OpenInput(outer.c_str()), 1);
  EXPECT_EQ(Symbol, 0u);
  GetSymbol();
  EXPECT_EQ(std::string(Value), "a");
  int outerFid = CurrentInputStream();
  ASSERT_EQ(OpenInput(inner.c_str()), 1);
  EXPECT_NE(CurrentInputStream(), outerFid);
  GetSymbol();
  EXPECT_EQ(std::string(Value), "c");
  GetSymbol();
  EXPECT_EQ(Symbol, S_EOF);
  ASSERT_EQ(CloseInput(), 1);
  EXPECT_EQ(Symbol, 0u);
  EXPECT_EQ(CurrentInputStream(), outerFid);
  GetSymbol();
  EXPECT_EQ(std::string(Value), "b");
  ASSERT_EQ(CloseInput(), 1);

  // The bottom input is never popped; the stack holds 16 inputs.
  EXPECT_EQ(CurrentInputStream(), 0);
  EXPECT_EQ(CloseInput(), 0);
  EXPECT_EQ(OpenInput("/no/such/file"), 0);
  for (int i = 0; i < 15; i++) ASSERT_EQ(OpenInput("*stdin*"), 1) << i;
  EXPECT_EQ(OpenInput("*stdin*"), 0);
  for (int i = 0; i < 15; i++) ASSERT_EQ(CloseInput(), 1) << i;
  EXPECT_EQ(CloseInput(), 0);
}

TEST_F(ScannerTest, OutputStackHolds16AndKeepsItsBottom) {
  EXPECT_EQ(CloseOutput(), 0);
  EXPECT_EQ(OpenOutput("/no/such/dir/file"), 0);
  for (int i = 0; i < 15; i++) ASSERT_EQ(OpenOutput("*stdout*"), 1) << i;
  EXPECT_EQ(OpenOutput("*stdout*"), 0);
  EXPECT_EQ(OpenAppend("*stdout*"), 0);
  for (int i = 0; i < 15; i++) ASSERT_EQ(CloseOutput(), 1) << i;
  EXPECT_EQ(CloseOutput(), 0);

  // Append mode adds to a file; the last line is flushed on close.
  std::string path = WriteTemp("old\n");
  ASSERT_EQ(OpenAppend(path.c_str()), 1);
  Pr("new");
  ASSERT_EQ(CloseAppend(), 1);
  EXPECT_EQ(ReadAll(path), "old\nnew");
  ASSERT_EQ(OpenOutput(path.c_str()), 1);
  ASSERT_EQ(CloseOutput(), 1);
  EXPECT_EQ(ReadAll(path), "");
}

// ---- logs -------------------------------------------------------------------

TEST_F(ScannerTest, TranscriptLogGetsTheLinesOfStdoutOnly) {
  std::string log = WriteTemp("");
  ASSERT_EQ(OpenLog(log.c_str()), 1);
  EXPECT_EQ(OpenLog(log.c_str()), 0);
  std::string file = WriteTemp("");
  ASSERT_EQ(OpenOutput(file.c_str()), 1);
  Pr("to the file\n");
  ASSERT_EQ(CloseOutput(), 1);
  Pr("zem-log-test\n");  // on *stdout*
  ASSERT_EQ(CloseLog(), 1);
  EXPECT_EQ(CloseLog(), 0);
  EXPECT_EQ(ReadAll(log), "zem-log-test\n");
  EXPECT_EQ(ReadAll(file), "to the file\n");

  std::string ilog = WriteTemp("");
  ASSERT_EQ(OpenInputLog(ilog.c_str()), 1);
  EXPECT_EQ(OpenInputLog(ilog.c_str()), 0);
  Scan("lines of a file are not logged\n");
  ASSERT_EQ(CloseInputLog(), 1);
  EXPECT_EQ(CloseInputLog(), 0);
  EXPECT_EQ(ReadAll(ilog), "");
  EXPECT_EQ(OpenLog("/no/such/dir/log"), 0);
  EXPECT_EQ(OpenInputLog("/no/such/dir/log"), 0);
}

// ---- test mode --------------------------------------------------------------

TEST_F(ScannerTest, TestModeSwallowsExpectedOutputAndShowsTheRest) {
  std::string test = WriteTemp("x;\n#>hello\ny;\n#>nope\n#>also unmatched\nz;\n");
  Capture cap;
  int outStream = CurrentOutputStream();
  ASSERT_EQ(OpenTest(test.c_str()), 1);
  EXPECT_EQ(OpenTest(test.c_str()), 0);
  EXPECT_TRUE(InputIsTestFile());
  EXPECT_EQ(TestOutput, outStream);
  EXPECT_EQ(TestInput, CurrentInputStream());

  GetSymbol();
  EXPECT_EQ(std::string(Value), "x");
  GetSymbol();
  Pr("hello\n");  // equals the next expected line: swallowed
  GetSymbol();
  EXPECT_EQ(std::string(Value), "y");
  GetSymbol();
  Pr("other\n");  // differs: written, the expected line stays for the scanner

  // Another output pushed above the test output is never compared, even when
  // it writes to the same stream.
  ASSERT_EQ(OpenOutput("*stdout*"), 1);
  ASSERT_EQ(OpenOutput(WriteTemp("").c_str()), 1);
  Pr("#>nope\n");
  ASSERT_EQ(CloseOutput(), 1);
  ASSERT_EQ(CloseOutput(), 1);
  EXPECT_EQ(TestLineLen, 7);

  // The test output and the test file stay; "*errout*" and "*errin*" open
  // without being pushed.
  EXPECT_EQ(CloseOutput(), 0);
  EXPECT_EQ(CloseInput(), 0);
  ASSERT_EQ(OpenOutput("*errout*"), 1);
  EXPECT_EQ(CurrentOutputStream(), outStream);
  ASSERT_EQ(OpenInput("*errin*"), 1);
  EXPECT_TRUE(InputIsTestFile());

  GetSymbol();  // the unmatched expected lines are copied to the test output
  EXPECT_EQ(std::string(Value), "z");
  GetSymbol();
  GetSymbol();
  EXPECT_EQ(Symbol, S_EOF);
  Pr("after the end\n");
  ASSERT_EQ(CloseTest(), 1);
  EXPECT_EQ(CloseTest(), 0);
  EXPECT_EQ(TestInput, -1);
  EXPECT_EQ(TestOutput, -1);
  EXPECT_EQ(cap.Finish(), "other\n#>nope\n#>also unmatched\nafter the end\n");
}

TEST_F(ScannerTest, TestModeComparesAsIsAndOnlyWholeLines) {
  // "#>" is followed directly by the text; the line end takes part.
  std::string test = WriteTemp("#> 1\n#>2\n#>3\n");
  Capture cap;
  ASSERT_EQ(OpenTest(test.c_str()), 1);
  Pr("1\n");   // "#> 1" wants a blank
  Pr("x\n");   // still "#> 1" waits
  ASSERT_EQ(CloseTest(), 1);
  EXPECT_EQ(cap.Finish(), "1\nx\n");
  // A line flushed without its line end is not the expected line.
  std::string test1 = WriteTemp("#>2\n#>2\n");
  Capture cap1;
  ASSERT_EQ(OpenTest(test1.c_str()), 1);
  Pr("2%c", 3);
  Pr("\n");
  Pr("2\n");
  ASSERT_EQ(CloseTest(), 1);
  EXPECT_EQ(cap1.Finish(), "2\n");
  // A syntax error in the test file goes to the test output as well.
  std::string test2 = WriteTemp("!\n#>never\n");
  Capture cap2;
  ASSERT_EQ(OpenTest(test2.c_str()), 1);
  GetSymbol();
  SyntaxError("in test");
  GetSymbol();
  EXPECT_EQ(Symbol, S_EOF);
  ASSERT_EQ(CloseTest(), 1);
  EXPECT_EQ(cap2.Finish(),
            "Syntax error: in test in " + test2 + " line 1\n!\n^\n#>never\n");
}

}  // namespace
