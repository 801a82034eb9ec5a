#!/bin/sh
# Sets up, builds and starts Zem, or builds it and runs every test:
#
#     ./build.sh run [<option>...]    build, then start build/zem with the options
#     ./build.sh test                 build, then run every test
#
# On a Debian machine it first installs the packages that the build and the
# tests need, when any is missing: with apt-get when run as root, otherwise it
# names them and stops.
set -eu

# The Debian packages the build and the tests need.  Add new build
# dependencies here (and to the list in README.md).
PACKAGES="g++ cmake make libgmp-dev libgtest-dev"

cd "$(dirname "$0")"

usage() {
  echo "usage: ./build.sh run [<option>...]" >&2
  echo "       ./build.sh test" >&2
  exit 2
}
[ $# -ge 1 ] || usage
what=$1
shift
case $what in
  run | test) ;;
  *) usage ;;
esac

# ---- packages ----------------------------------------------------------------
if command -v dpkg-query >/dev/null 2>&1; then
  missing=
  for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case $status in
      *"ok installed"*) ;;
      *) missing="$missing $p" ;;
    esac
  done
  if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then
      echo "build.sh: installing$missing" >&2
      apt-get update
      DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    else
      echo "build.sh: these packages are missing:$missing" >&2
      echo "build.sh: install them as root with: apt-get install -y$missing" >&2
      exit 1
    fi
  fi
fi

# ---- build, then run -----------------------------------------------------------
jobs=$(nproc 2>/dev/null || echo 4)
[ "$jobs" -le 8 ] || jobs=8
cmake -S . -B build
cmake --build build -j"$jobs"
case $what in
  run) exec build/zem "$@" ;;
  test) exec ctest --test-dir build --output-on-failure -j"$jobs" ;;
esac
