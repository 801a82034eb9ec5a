// The program entry.  The interpreter runs on a thread with a large native
// stack, so that deep recursion in the language reaches the interpreter's own
// depth guards long before the stack is exhausted.
#include <pthread.h>
#include <sys/resource.h>

#include "kernel/zem.h"
#include "system/system.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer cannot unwind an exception across more than 64 MiB of stack.
constexpr size_t StackSize = size_t(60) << 20;
#else
constexpr size_t StackSize = size_t(256) << 20;
#endif
constexpr size_t StackMargin = size_t(4) << 20;

struct MainArgs {
  int argc;
  char **argv;
};

void *RunInterpreter(void *p) {
  char base = 0;
  SyStackLimit = SyStackOffset(&base, -intptr_t(StackSize - StackMargin));
  auto *args = static_cast<MainArgs *>(p);
  ZemMain(args->argc, args->argv);
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  MainArgs args{argc, argv};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, StackSize) == 0 &&
      pthread_create(&thread, &attr, RunInterpreter, &args) == 0) {
    pthread_join(thread, nullptr);
    return 0;
  }
  // No thread to be had: run on the main stack, guarded by its own limit.
  char base = 0;
  struct rlimit rl;
  size_t size = size_t(8) << 20;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) size = rl.rlim_cur;
  SyStackLimit = SyStackOffset(&base, -intptr_t(size > 2 * StackMargin ? size - StackMargin : size / 2));
  return ZemMain(argc, argv);
}
