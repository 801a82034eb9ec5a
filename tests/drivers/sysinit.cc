// Runs the start-up of the system layer with the given command line and
// prints the settings it leaves, one "name=value" line each.
#include <cstdio>

#include "system/system.h"

int main(int argc, char **argv) {
  InitSystem(argc, argv);
  printf("SyLibname=%s\n", SyLibname);
  printf("SyHelpname=%s\n", SyHelpname);
  printf("SyBanner=%d\n", SyBanner);
  printf("SyQuiet=%d\n", SyQuiet);
  printf("SyNrCols=%d\n", SyNrCols);
  printf("SyNrRows=%d\n", SyNrRows);
  printf("SyKorvel=%d\n", SyKorvel);
  printf("SyMemory=%lld\n", static_cast<long long>(SyMemory));
  printf("syWindow=%d\n", syWindow);
  printf("syLineEdit=%d\n", syLineEdit);
  printf("syCTRD=%d\n", syCTRD);
  printf("errin=%d\n", SyFopen("*errin*", "r"));
  for (int i = 0; i < 16; i++)
    if (SyInitfiles[i][0] != '\0') printf("SyInitfiles[%d]=%s\n", i, SyInitfiles[i]);
  printf("SyFlags=%s\n", SyFlags);
  return 0;
}
