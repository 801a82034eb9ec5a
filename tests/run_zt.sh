#!/bin/sh
# Runs one language test file through ReadTest in the real program.  A passing
# file prints nothing: every output line equal to the expected line (one that
# begins with "#>") is swallowed, so anything printed is a difference.
zem="$1"
# The file is read from its own directory under its own name, so that the
# messages that name it do not depend on where the tests are run from.
cd "$(dirname "$2")" || exit 1
file=$(basename "$2")
out=$(printf 'ReadTest("%s");\n' "$file" | "$zem" -q -r -n 2>&1)
status=$?
if [ -n "$out" ] || [ "$status" -ne 0 ]; then
  printf '%s\n' "$out"
  echo "($file: exit status $status)"
  exit 1
fi
