#############################################################################
##
##  init.q                      Zem library                  start-up file
##
##  Zem reads this file at start-up, before the user's '~/.zemrc' and the
##  files named on the command line.  The banner is left out with '-b' or
##  '-q'.
##
if BANNER and not QUIET then
  Print( "Zem ", VERSRC, "\n" );
  Print( "A line that begins with '?' asks the manual; ",
         "'quit;' or Ctrl-D leaves.\n" );
fi;
