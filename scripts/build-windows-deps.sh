#!/usr/bin/env bash
# Builds the third-party libraries the Windows program and its tests link,
# for x86_64-w64-mingw32, from Debian's source packages (GoogleTest from the
# sources libgtest-dev installs), as static libraries into one prefix.
# Each library is built once: a stamp holds its source version and the
# recipe revision, and a later run skips it. The finished prefix is also kept
# per machine (under XDG_CACHE_HOME), so a fresh clone starts from it.
# Usage: build-windows-deps.sh [BUILD-DIR]   (default: build-windows)
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build-windows}")
prefix=$build_dir/third-party
work=$build_dir/third-party-src
toolchain=$root/cmake/toolchains/mingw-w64.cmake
host=x86_64-w64-mingw32
jobs=$(nproc)
machine_cache=${XDG_CACHE_HOME:-$HOME/.cache}/velmora-pro/mingw-third-party
mkdir -p "$(dirname "$machine_cache")"
# Held while the cache is read or replaced: builds in other clones may run at the same time.
exec 8>"$machine_cache.lock"
# A first run that was stopped leaves stamps/ without stamps.
if [ -z "$(ls -A "$prefix/stamps" 2>/dev/null)" ]; then
  flock 8
  if [ -d "$machine_cache/stamps" ]; then
    mkdir -p "$prefix"
    cp -a "$machine_cache/." "$prefix/"
    echo "third-party libraries taken from $machine_cache"
  fi
  flock -u 8
fi
mkdir -p "$prefix/stamps" "$work"
built_any=0

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(ccache)

# ---- Debian source packages through a private apt state ----
# Source entries are derived from the machine's own binary entries for its
# release, so the same mirror serves them; the system configuration stays as is.
apt_dir=$work/apt
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
)
apt_ready=0

derive_source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  {
    # One-line format: deb [options] URI SUITE COMPONENTS...
    if [ -f /etc/apt/sources.list ]; then
      awk -v rel="$codename" '
        $1 == "deb" {
          i = 2; opts = ""
          if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
          suite = $(i + 1)
          if (suite == rel || index(suite, rel "-") == 1) { $1 = "deb-src"; print }
        }' /etc/apt/sources.list
    fi
    local f
    for f in /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk -v rel="$codename" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) break
          suite = $(i + 1); if (suite == rel || index(suite, rel "-") == 1) { $1 = "deb-src"; print } }' "$f"
    done
    # deb822 format, one stanza per paragraph.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v rel="$codename" '
        function flush(   n, u, s, i, j, us, ss, opt) {
          if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "") {
            opt = signed != "" ? "[signed-by=" signed "] " : ""
            n = split(uris, us, " "); split(suites, ss, " ")
            for (i = 1; i <= n; i++)
              for (j in ss)
                if (ss[j] == rel || index(ss[j], rel "-") == 1)
                  print "deb-src " opt us[i] " " ss[j] " " comps
          }
          types = uris = suites = comps = signed = enabled = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^[A-Za-z-]+:/ {
          key = tolower(substr($0, 1, index($0, ":") - 1)); val = substr($0, index($0, ":") + 1)
          gsub(/^[ \t]+|[ \t]+$/, "", val)
          if (key == "types") types = val; else if (key == "uris") uris = val
          else if (key == "suites") suites = val; else if (key == "components") comps = val
          else if (key == "signed-by" && val ~ /^\//) signed = val; else if (key == "enabled") enabled = tolower(val)
        }
        END { flush() }' "$f"
    done
  } | sort -u
}

prepare_apt() {
  [ "$apt_ready" -eq 0 ] || return 0
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  derive_source_entries >"$apt_dir/sources.list"
  if [ ! -s "$apt_dir/sources.list" ]; then
    echo "could not derive any deb-src entry from the apt configuration" >&2
    return 1
  fi
  local attempt
  for attempt in 1 2 3 4 5; do
    apt-get "${apt_opts[@]}" -q update && break
    [ "$attempt" -lt 5 ] || return 1
    echo "apt-get update failed (attempt $attempt), retrying in 10 s" >&2
    sleep 10
  done
  apt_ready=1
}

# Prints the versions of a source package the sources offer, newest first.
source_versions() {
  apt-cache "${apt_opts[@]}" showsrc --only-source "$1" | sed -n 's/^Version: //p' | sort -u -r -V
}

# Fetches and unpacks a source package (with Debian's patches) into a fresh
# folder, newest version first: a mirror may lack the newest files for a while.
# Sets fetched_dir and fetched_version.
fetch_source() {
  local pkg=$1 dest=$work/$1 version
  for version in $(source_versions "$pkg"); do
    rm -rf "$dest"
    mkdir -p "$dest"
    if (cd "$dest" && apt-get "${apt_opts[@]}" source -q "$pkg=$version"); then
      fetched_dir=$(find "$dest" -mindepth 1 -maxdepth 1 -type d | head -n 1)
      fetched_version=$version
      [ -n "$fetched_dir" ] && return 0
    fi
    echo "$pkg $version could not be fetched, trying an older version" >&2
  done
  echo "$pkg: no source version could be fetched" >&2
  return 1
}

# ---- builders ----
cmake_build() {
  local src=$1 name=$2
  shift 2
  cmake -S "$src" -B "$work/$name-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER_LAUNCHER="${launcher[*]}" -DCMAKE_CXX_COMPILER_LAUNCHER="${launcher[*]}" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$work/$name-build" --parallel "$jobs"
  cmake --install "$work/$name-build"
}

build_libjpeg() {
  local src=$1
  cmake_build "$src" libjpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
  # The framework's loader includes windows.h, whose rpcndr.h declares
  # boolean as unsigned char: the library's Windows configuration must agree.
  grep -q 'typedef unsigned char boolean;' "$prefix/include/jconfig.h" ||
    { echo "jconfig.h does not declare boolean as unsigned char" >&2; return 1; }
  # The loader includes jpeglib.h inside a namespace of its own after
  # windows.h, so the guard that skips the typedef when rpcndr.h was read
  # would leave that namespace without boolean; the type is the same.
  sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$prefix/include/jconfig.h"
  ! grep -q '__RPCNDR_H__' "$prefix/include/jconfig.h" ||
    { echo "jconfig.h still guards boolean" >&2; return 1; }
  # The framework's loader reaches into the decompressor's internals.
  install -m 644 "$src/jpegint.h" "$prefix/include/"
}

build_libpng() {
  cmake_build "$1" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_libogg() {
  cmake_build "$1" libogg -DINSTALL_DOCS=OFF
}

build_libvorbis() {
  cmake_build "$1" libvorbis
}

build_flac() {
  cmake_build "$1" flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
}

build_fftw3() {
  local src=$1 out=$work/fftw3-build
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$out" &&
    "$src/configure" -q --host="$host" --prefix="$prefix" CC="${launcher[*]} $host-gcc-posix" \
      --enable-float --enable-static --disable-shared --enable-sse2 --enable-avx --disable-fortran --with-our-malloc)
  make -C "$out" -j"$jobs" -s
  make -C "$out" install >/dev/null
}

# Debian's source holds no generated configure script.
build_libsodium() {
  local src=$1 out=$work/libsodium-build
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  (cd "$out" &&
    "$src/configure" -q --host="$host" --prefix="$prefix" CC="${launcher[*]} $host-gcc-posix" \
      --enable-static --disable-shared)
  make -C "$out" -j"$jobs" -s
  make -C "$out" install >/dev/null
}

build_googletest() {
  cmake_build "$1" googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# ---- one library: skip when its stamp matches, else fetch, build and stamp ----
# revision: bump when a recipe changes, so the next run rebuilds that library.
library() {
  local name=$1 source=$2 revision=$3 builder=$4
  local stamp=$prefix/stamps/$name version src
  if [ -f "$stamp" ] && grep -q " recipe $revision\$" "$stamp"; then
    echo "$name: $(cut -d' ' -f2 "$stamp") already built"
    return 0
  fi
  local started=$SECONDS
  if [ "$source" = "googletest" ]; then
    version=$(dpkg-query -W -f='${Version}' googletest)
    src=/usr/src/googletest
  else
    prepare_apt
    fetch_source "$source"
    version=$fetched_version
    src=$fetched_dir
  fi
  echo "$name: building $source $version"
  "$builder" "$src"
  echo "$source $version recipe $revision" >"$stamp"
  built_any=1
  echo "$name: done in $((SECONDS - started)) s"
}

keep_for_machine() {
  local fresh
  fresh=$(mktemp -d "$machine_cache.new.XXXXXX")
  cp -a "$prefix/." "$fresh/"
  flock 8
  rm -rf "$machine_cache"
  mv -T "$fresh" "$machine_cache"
  flock -u 8
}

[ -f /usr/$host/lib/libz.a ] || { echo "libz-mingw-w64-dev is missing: run scripts/setup.sh" >&2; exit 1; }

library libjpeg libjpeg-turbo 3 build_libjpeg
library libpng libpng1.6 1 build_libpng
library libogg libogg 1 build_libogg
library libvorbis libvorbis 1 build_libvorbis
library flac flac 1 build_flac
library fftw3f fftw3 1 build_fftw3
library googletest googletest 1 build_googletest
library libsodium libsodium 1 build_libsodium
if [ "$built_any" = 1 ] || [ ! -d "$machine_cache/stamps" ]; then keep_for_machine; fi
