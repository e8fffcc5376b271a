#!/usr/bin/env bash
# Installs everything the build, the program and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source libflac-dev libvorbis-dev libogg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  wabt
  libfftw3-dev
  clang-format
  # The fuzzers: clang with libFuzzer's runtime and the sanitizers.
  clang libclang-rt-14-dev
  libpulse-dev libjack-jackd2-dev libasound2-dev
  pulseaudio pulseaudio-utils sox
  # The engine and device tests run a second time on a throw-away PipeWire server.
  pipewire pipewire-pulse wireplumber
  ffmpeg bc
  libmp3lame-dev espeak-ng
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev autoconf automake libtool
  wine wine64
  # The packages: the Debian package (its icon through ImageMagick) and the Windows setup.
  dpkg-dev nsis
  libglib2.0-dev dbus locales
  libcurl4-gnutls-dev libsecret-1-dev gnome-keyring
  xvfb xauth xdotool imagemagick python3-xlib fonts-dejavu-core fonts-noto-core
  # The web service and its tests (a throw-away PostgreSQL server).
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql libsodium-dev liboath-dev nlohmann-json3-dev
  # The website's pages are tested in a real headless browser.
  chromium
)

# Any Node.js with npm will do; Debian's packages conflict with other node builds.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# A shared machine may hold the dpkg lock for a while: retry instead of failing.
apt_retry() {
  local attempt
  for attempt in $(seq 1 30); do
    if DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=60 "$@"; then
      return 0
    fi
    echo "apt-get $1 failed (attempt $attempt), retrying in 10 s" >&2
    sleep 10
  done
  return 1
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_retry update -q
  apt_retry install -y -q --no-install-recommends "${missing[@]}"
fi

# npm packages pinned by the lock file (RNNoise as WebAssembly, the browser
# driver of the website tests); a tree from before a package was added is renewed.
cd "$(dirname "$0")/.."
if [ ! -f node_modules/@jitsi/rnnoise-wasm/dist/rnnoise.wasm ] || [ ! -f node_modules/puppeteer-core/package.json ]; then
  npm ci --ignore-scripts --no-audit --no-fund
fi
