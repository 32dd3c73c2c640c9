#!/usr/bin/env bash
# The whole test suite from a fresh clone: installs what is missing, then
# builds and tests the Linux client (every label: unit, integration, gui) and
# the Windows client (MinGW-w64 cross build; the x86_64 build's tests run
# under wine64, the i686 build is compiled only). Tests run under a private
# Xvfb server. Arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# ccache, when there, with paths taken relative to this clone so that a fresh
# clone elsewhere reuses what an earlier one compiled.
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
fi

jobs=$(nproc)
in_xvfb=(xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24 -nolisten tcp")
started=$SECONDS
minutes() { printf '%d min %02d s' $(((SECONDS - $1) / 60)) $(((SECONDS - $1) % 60)); }

# The Windows x86_64 program first: the Linux build's end-to-end tests run it
# under wine64.
step=$SECONDS
cmake --preset windows
cmake --build --preset windows -j "$jobs"
echo "Windows client: x86_64 built in $(minutes "$step")"

step=$SECONDS
cmake --preset debug
cmake --build --preset debug -j "$jobs"
linux=0
"${in_xvfb[@]}" ctest --preset debug -j "$jobs" "$@" || linux=$?
echo "Linux client: built and tested in $(minutes "$step")"

step=$SECONDS
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "$jobs"
# The windows test preset runs a failed test once more: under Wine a program
# now and then fails to start or to end ("recvmsg: Connection reset by peer",
# a hang after the last test passed) for reasons of the emulator's own. A test
# that fails twice fails the run.
windows=0
"${in_xvfb[@]}" ctest --preset windows -j "$jobs" "$@" || windows=$?
echo "Windows client: i686 built, x86_64 tested under wine64 in $(minutes "$step")"
echo "Whole suite: $(minutes "$started")"

if ((linux != 0)); then
  echo "The Linux client's tests failed (see above)" >&2
  exit "$linux"
fi
exit "$windows"
