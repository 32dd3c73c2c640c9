#!/usr/bin/env bash
# Installs what building, testing and benchmarking orvane needs, from Debian's
# packages. Does nothing when everything is there; uses sudo only when not root.
#
# The Windows build needs Debian's curl source (libcurl is cross-built from
# it), so when apt has no source entries this adds one file,
# /etc/apt/sources.list.d/orvane-deb-src.sources (or .list), holding a
# "deb-src" twin of each Debian "deb" entry already configured, and says so.
#
#   scripts/install-deps.sh           build, tests, benchmarks
#   scripts/install-deps.sh --bench   also what only the end-to-end figures
#                                     need (bench/e2e/run-figures.sh): Python,
#                                     and Chromium to compare memory with
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git ccache
  # libraries of the program
  libcurl4-openssl-dev libasio-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libayatana-appindicator3-dev libdbus-1-dev libx11-dev libxext-dev
  libglib2.0-dev libxss-dev
  # tests, test fixtures and the demo server (node runs the demo page's tests,
  # tsc checks the page's TypeScript declarations)
  libgtest-dev libgmock-dev libcpp-httplib-dev nlohmann-json3-dev nodejs
  node-typescript
  xvfb xauth x11-utils x11-xserver-utils xdotool dbus-daemon dbus-x11 openbox
  # a desktop of several monitors (X.Org with the dummy driver) and a CJK font
  xserver-xorg-core xserver-xorg-video-dummy fonts-droid-fallback
  # fuzzing (clang's libFuzzer and sanitizer run time)
  clang libclang-rt-14-dev
  # benchmarks and the libraries they compare against
  libbenchmark-dev rapidjson-dev libspdlog-dev
  # the Windows client: MinGW-w64 compilers with POSIX threads (std::thread),
  # wine64 to run its tests, dpkg-dev to unpack Debian's curl source
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools wine64 dpkg-dev
  # locales: the locale data the Windows tests make their system code page from
  locales
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(python3 chromium)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

apt_lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
apt_sources=(/etc/apt/sources.list.d/*.sources)

has_source_entries() {
  local f
  for f in "${apt_lists[@]}"; do
    [[ -f "$f" ]] && grep -Eq '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in "${apt_sources[@]}"; do
    [[ -f "$f" ]] && grep -Eiq '^Types:.*\<deb-src\>' "$f" && return 0
  done
  return 1
}

# deb822 stanzas whose Types has "deb" and whose URIs are Debian's, enabled,
# printed again with Types: deb-src.
source_stanzas() {
  awk 'BEGIN { RS = ""; FS = "\n" }
       {
         types = 0; debian = 0; enabled = 1; out = ""
         for (i = 1; i <= NF; i++) {
           line = $i
           if (line ~ /^#/) continue
           if (line ~ /^Types:/) { types = (line ~ /[ \t]deb([ \t]|$)/); line = "Types: deb-src" }
           if (line ~ /^URIs:/ && line ~ /debian/) debian = 1
           if (line ~ /^Enabled:[ \t]*no/) enabled = 0
           out = out line "\n"
         }
         if (types && debian && enabled) printf "%s\n", out
       }' "$@"
}

needs_sources=0
has_source_entries || needs_sources=1

if ((${#missing[@]} == 0 && needs_sources == 0)); then
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo > /dev/null; then
    echo "missing: ${missing[*]} (apt source entries needed: $needs_sources); run this as root (there is no sudo)" >&2
    exit 1
  fi
  sudo=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
if ((needs_sources)); then
  existing_sources=()
  for f in "${apt_sources[@]}"; do [[ -f "$f" ]] && existing_sources+=("$f"); done
  stanzas=""
  ((${#existing_sources[@]})) && stanzas=$(source_stanzas "${existing_sources[@]}")
  lines=""
  for f in "${apt_lists[@]}"; do
    [[ -f "$f" ]] || continue
    lines+=$(sed -nE 's/^[[:space:]]*deb([[:space:]].*debian.*)$/deb-src\1/p' "$f")$'\n'
  done
  if [[ -n "${stanzas//[[:space:]]/}" ]]; then
    echo "adding apt source entries (deb-src) for Debian's packages: /etc/apt/sources.list.d/orvane-deb-src.sources"
    printf '%s\n' "$stanzas" | "${sudo[@]}" tee /etc/apt/sources.list.d/orvane-deb-src.sources > /dev/null
  fi
  if [[ -n "${lines//[[:space:]]/}" ]]; then
    echo "adding apt source entries (deb-src) for Debian's packages: /etc/apt/sources.list.d/orvane-deb-src.list"
    printf '%s' "$lines" | "${sudo[@]}" tee /etc/apt/sources.list.d/orvane-deb-src.list > /dev/null
  fi
fi

((${#missing[@]})) && echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
((${#missing[@]} == 0)) || "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
