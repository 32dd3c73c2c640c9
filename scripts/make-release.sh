#!/usr/bin/env bash
# The release archives of the run folder, in build/packages/:
#
#   orvane-<version>-linux-x86_64.tar.gz   the Linux client
#   orvane-<version>-windows-x64.zip       the Windows client, 64-bit
#   orvane-<version>-windows-x86.zip       the Windows client, 32-bit (what
#                                          PCs with a 32-bit node.dll need)
#
# Each is built in a release build folder of its own (tests, benchmarks and
# the demo left out) and packed by CPack from the install component
# "program". The Windows archives hold no node.dll: the engine is the
# deployer's, and node.dll.txt in the archive says where it goes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs="$(nproc)"
out=build/packages
mkdir -p "$out"

package() {
  local preset="$1" folder="$2"
  # Warnings stay warnings here: the optimiser's own (GCC 12 at -O3 sees
  # uninitialised reads in the standard library's inlined strings) must not
  # stop a release; the test presets build with warnings as errors.
  cmake --preset "$preset" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DORVANE_WERROR=OFF \
    -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_DEMO=OFF \
    -DCPACK_PACKAGE_DIRECTORY="$PWD/$out"
  cmake --build "$folder" -j "$jobs"
  (cd "$folder" && cpack --config CPackConfig.cmake)
}

package release build/package-linux
package windows build/package-windows-x64
package windows-x86 build/package-windows-x86

ls -l "$out"
