// The start-up functions of the modules, in the fixed order in which InitEval
// runs them once its own tables and singletons exist.  A later module may
// overwrite table cells that an earlier one filled, so the order matters.
// Adding a module is one line here, in its place of this order: integers,
// rationals, cyclotomics, unknowns, finite fields, polynomials, permutations,
// words, coset tables, Tietze, ag groups, polycyclic presentations, lists,
// plain lists, sets, vectors, finite-field vectors, boolean lists, ranges,
// strings, records, statements, functions, coding theory.
#include "kernel/eval.h"

#define ZEM_MODULES(X) \
  X(InitInt)       /* integers */                      \
  X(InitRat)       /* rationals */                     \
  X(InitCyc)       /* cyclotomic numbers */            \
  X(InitUnknown)   /* unknowns */                      \
  X(InitFF)        /* finite fields and their elements */ \
  X(InitPolynom)   /* polynomials on coefficient lists */ \
  X(InitPermutat)  /* permutations */                  \
  X(InitWord)      /* words in abstract generators */  \
  X(InitCosTab)    /* coset tables */                  \
  X(InitTietze)    /* Tietze transformations */        \
  X(InitAg)        /* ag groups and their collectors */ \
  X(InitPcPres)    /* polycyclic presentations */      \
  X(InitList)      /* the list interface */            \
  X(InitPlist)     /* plain lists */                   \
  X(InitSet)       /* sets */                          \
  X(InitVector)    /* vectors and matrices */          \
  X(InitVecFFE)    /* finite-field vectors and matrices */ \
  X(InitBlist)     /* boolean lists */                 \
  X(InitRange)     /* ranges */                        \
  X(InitString)    /* characters and strings */        \
  X(InitRec)       /* records: claim every record cell */ \
  X(InitStat)      /* statements */                    \
  X(InitFunc)      /* functions */                     \
  X(InitCoding)    /* coding theory */

#define ZEM_DECLARE(f) void f();
ZEM_MODULES(ZEM_DECLARE)
#define ZEM_ENTRY(f) f,
static void (*const ModuleInits[])() = {ZEM_MODULES(ZEM_ENTRY)};

void RunModuleInits() {
  for (auto init : ModuleInits) init();
}
