#!/usr/bin/env bash
# The Debian package of the full build: its control fields, exactly the files
# it should hold, and the programs run from an unpacked copy.
# Usage: DebPackageTest.sh PACKAGE.deb VERSION
set -euo pipefail
package=$1
version=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[ -f "$package" ] || { echo "FAIL: $package is missing: build the target deb_package" >&2; exit 1; }

field() { dpkg-deb --field "$package" "$1"; }
[ "$(field Package)" = velmora-pro ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program is $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"

# Libraries found by dpkg-shlibdeps in every program, and the sound server.
depends=$(field Depends)
for wanted in 'pulseaudio | pipewire-pulse' 'libc6 (' 'libpulse0 (' 'libsodium23 (' 'libsecret-1-0 (' \
  'libcurl3-gnutls (' 'libstdc++6 ('; do
  [[ ", $depends," == *", $wanted"* ]] || fail "Depends lacks '$wanted': $depends"
done

expected='/opt/velmora-pro/velmora
/opt/velmora-pro/velmora-cli
/opt/velmora-pro/velmora-updater
/usr/bin/velmora -> ../../opt/velmora-pro/velmora
/usr/bin/velmora-cli -> ../../opt/velmora-pro/velmora-cli
/usr/share/applications/velmora-pro.desktop
/usr/share/icons/hicolor/256x256/apps/velmora-pro.png'
# Every entry but the folders, as "path" or "path -> target".
actual=$(dpkg-deb --contents "$package" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +\./, ""); print }' | sort)
[ "$actual" = "$expected" ] || fail "contents differ:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/\n  /')"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"

for program in velmora velmora-cli velmora-updater; do
  file=$root/opt/velmora-pro/$program
  [ -x "$file" ] || { fail "$program is not executable"; continue; }
  ! readelf -S "$file" | grep -q debug_info || fail "$program still carries debug information"
  missing=$(ldd "$file" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program needs libraries the package does not name: $missing"
done

# Through the link on PATH, as a user would.
help=$("$root/usr/bin/velmora-cli" --help) || fail "velmora-cli --help ended with $?"
[[ "$help" == *"Usage: velmora-cli COMMAND"* ]] || fail "velmora-cli --help printed: $help"
set +e
"$root/opt/velmora-pro/velmora-updater" >/dev/null 2>"$root/updater.err"
status=$?
set -e
if [ "$status" != 64 ] || ! grep -q -- '--installer FILE' "$root/updater.err"; then
  fail "velmora-updater without arguments: exit $status"
fi

desktop=$root/usr/share/applications/velmora-pro.desktop
grep -qx 'Exec=/opt/velmora-pro/velmora' "$desktop" || fail "the menu entry does not start /opt/velmora-pro/velmora"
grep -qx 'Icon=velmora-pro' "$desktop" || fail "the menu entry names another icon"
[ "$(file -b "$root/usr/share/icons/hicolor/256x256/apps/velmora-pro.png" | cut -d, -f1-2)" = "PNG image data, 256 x 256" ] ||
  fail "the icon is not a 256-pixel PNG"

[ "$failures" = 0 ] && echo "package $package: all checks passed"
exit "$failures"
