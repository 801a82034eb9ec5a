// The part of the help browser that both layers share: reading the manual's
// files (the table of contents, the list of chapter files, the chapter
// files, the index and the copyright text) with bounds, the search of the
// table of contents, the conversion of LaTeX lines to plain text, the pages
// and the pager.  Each layer adds the topic history, the header lines, the
// messages about files it cannot open and the dispatch of a request.
#pragma once

#include "system/system.h"

constexpr int kHelpLineSize = 1024;   // longest manual line read in one piece
constexpr int kHelpTitleSize = 256;   // titles and headings keep 255 characters
constexpr int kHelpMatchSize = 1024;  // the titles of several matches
constexpr int kHelpNrChapters = 128;
constexpr int kHelpChapnameSize = 16;

// The topic history: slot 0 holds "Welcome to Zem" at load, the current topic
// is slot syLastIndex.  Topics keep at most 63 characters.
extern char syLastTopics[16][64];
extern short syLastIndex;

// The files of the manual.
enum SyHelpFile { SyHelpToc, SyHelpIndexFile, SyHelpTex, SyHelpCopyrightFile, SyHelpChapter };

// One line of "manual.toc".
struct SyTocLine {
  int chapter;
  int section;
  bool dotted;  // the number had a '.', so it is no chapter line for ">>"
  char title[kHelpTitleSize];
};

// ---- provided by each layer --------------------------------------------------
// Writes help output for a request read from stream fid.
void syHelpPuts(const char *text, int fid);
// The header line of a page: the left text, underscores, the right text.
void syHelpHeader(const char *left, const char *right, int fid);
// Opens a file of the manual (base names the chapter file); on failure it
// prints the layer's message and answers -1.
int syHelpOpen(SyHelpFile file, const char *base, int fid);
// A section was found and is shown: its title enters the topic history.
void syHelpRemember(const char *topic);
// The chapter file base has no heading for the section title.
void syHelpNoSection(const char *title, const char *base, int fid);

// ---- shared ------------------------------------------------------------------
// Copies at most size - 1 characters of src.
void syCopyCut(char *dst, int size, const char *src);
// Prints "Help: " and text, the form of every message of the browser.
void syHelpMessage(const char *text, int fid);
// Asked before every line of a page; answers 0 when the user stops the page.
int syHelpMore(int fid, int paging);
// Answers the number of sections that match the topic, the single result in
// *result, the titles of several in matches; a negative number when a message
// was printed.  On an exact match the direction moves the result.
int syHelpFindSection(const char *topic, int direction, int fid, SyTocLine *result, char *matches);
void syHelpShowSection(int chapter, int section, char *chapterTitle, const char *title, int fid, int paging);
void syHelpIndex(const char *word, int fid, int paging);
// The copyright text and the tables of chapters (sections false) or of
// chapters and sections; true when the page was shown, false when its file
// could not be opened or was malformed.
bool syHelpCopyright(int fid, int paging);
bool syHelpContents(bool sections, int fid, int paging);
// The welcome page; it enters the topic history first.
void syHelpWelcome(int fid);
// The header line of a page, total characters and '\n': four blanks, the
// left text (at most leftMax characters), a blank, underscores, a blank and
// the right text, which gets the room that is left.
void syHelpHeaderLine(const char *left, const char *right, int total, int leftMax, int fid);
// Whether the request moves from the current topic (the empty request,
// "<", ">", "<<" or ">>"), and in which direction.
bool syHelpMove(const char *topic, int *direction);
// Searches the table of contents and shows the section when the topic names
// one; answers the number of matches, with the titles of several in
// matches, or a negative number when a message was printed.
int syHelpSearch(const char *topic, int direction, int fid, int paging, char *matches);
// The help directory, unless "-h" gave it: the library path with its last
// "lib" turned into "doc" (the first three characters when there is none).
void syHelpDefaultName();
