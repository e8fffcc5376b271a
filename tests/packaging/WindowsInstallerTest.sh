#!/usr/bin/env bash
# The Windows setup program under Wine, in a throw-away prefix: silent
# per-user installation and removal, then an update to a higher version
# through the updater, which runs the setup silently as the program would.
# Usage: WindowsInstallerTest.sh BUILD-WINDOWS-DIR VERSION UPDATER-TEST-BUILD.exe
set -euo pipefail
build=$1
version=$2
updater=$3
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
setup=$build/packages/VelmoraPro-Setup-$version.exe
stage=$build/packaging/stage
programs=(velmora.exe velmora-cli.exe VelmoraUpdater.exe)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraPro'
[ -f "$setup" ] || { echo "FAIL: $setup is missing: build the target windows_installer" >&2; exit 1; }

work=$(mktemp -d)
prefix=$work/prefix
# The server of this prefix only, with whatever the test left running in it.
trap 'WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; rm -rf "$work" "$prefix.lock"' EXIT
run() { "$scripts/wine-run.sh" "$prefix" "$@"; }
winpath() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }
# A path inside the prefix's drive C.
cpath() { local path=${1#"$prefix/drive_c"}; path=${path//\//\\}; printf 'C:%s' "$path"; }
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
registry() { run reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p" || true; }

profile=$prefix/drive_c/users/$(id -un)
default_folder="$profile/AppData/Local/Programs/Velmora Pro"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velmora Pro.lnk"

# Installed: the stripped programs of this build, the uninstaller, the menu
# entry and the uninstall entry with the version.
check_installed() {
  local folder=$1 wanted=$2 program
  for program in "${programs[@]}"; do
    cmp -s "$stage/$program" "$folder/$program" || fail "$folder/$program is not this build's $program"
  done
  [ -f "$folder/Uninstall.exe" ] || fail "no uninstaller in $folder"
  [ -f "$shortcut" ] || fail "no start-menu entry"
  [ "$(registry DisplayVersion)" = "$wanted" ] || fail "uninstall entry has version '$(registry DisplayVersion)', not $wanted"
  [ "$(registry InstallLocation)" = "$(cpath "$folder")" ] ||
    fail "uninstall entry has the folder '$(registry InstallLocation)', not $(cpath "$folder")"
}

# The uninstaller copies itself away and returns at once: wait for its work.
uninstall() {
  local folder=$1
  run "$folder/Uninstall.exe" /S || fail "the uninstaller ended with $?"
  for _ in $(seq 1 60); do
    [ -e "$folder" ] || break
    sleep 0.5
  done
  [ ! -e "$folder" ] || fail "$folder is still there after uninstalling: $(ls "$folder")"
  [ ! -e "$shortcut" ] || fail "the start-menu entry is still there after uninstalling"
  [ -z "$(registry DisplayName)" ] || fail "the uninstall entry is still there after uninstalling"
}

echo "silent installation at the default place"
run "$setup" /S || fail "the setup ended with $?"
check_installed "$default_folder" "$version"
uninstall "$default_folder"

# "/D=" only works unquoted, so the path has no blank.
echo "installation elsewhere, then an update through the updater"
folder="$profile/Programme/VelmoraPro"
run "$setup" /S "/D=$(cpath "$folder")" || fail "the setup with /D ended with $?"
check_installed "$folder" "$version"
IFS=. read -r major minor _ <<<"$version"
higher=$major.$((minor + 1)).0
updates="$profile/AppData/Local/Velmora Pro/updates"
mkdir -p "$updates"
new_setup=$updates/VelmoraPro-Setup-$higher.exe
# The same files under a higher version; zlib only to keep the test short.
"$build/packaging/make-installer.sh" "$higher" "$new_setup" '-XSetCompressor /FINAL zlib' >/dev/null
# What the older release left in the folder.
printf 'velmora-cli %s\n' "$version" >"$folder/velmora-cli.exe"

# The signed offer as the program leaves it beside the download.
openssl genpkey -algorithm ed25519 -out "$work/release.pem"
public_key=$(openssl pkey -in "$work/release.pem" -pubout -outform DER | tail -c 32 | base64 -w0)
printf '{"product":"VelmoraPro","version":"%s","channel":"stable","file":"%s","sha256":"%s","released":"2026-12-13T10:00:00Z","size":%s,"rollback_from":[]}' \
  "$higher" "${new_setup##*/}" "$(sha256sum "$new_setup" | cut -d' ' -f1)" "$(stat -c %s "$new_setup")" >"$work/manifest"
signature=$(openssl pkeyutl -sign -inkey "$work/release.pem" -rawin -in "$work/manifest" | base64 -w0)
printf '%s\r\n%s\r\n' "$(cat "$work/manifest")" "$signature" >"$new_setup.vmpmanifest"

# The installed updater runs the setup with "/S"; its test build runs the
# command it is given with the setup's path, here a batch file that adds "/S".
printf '@"%%~1" /S\r\n@exit /b %%errorlevel%%\r\n' >"$work/silent-setup.bat"
cp "$updater" "$updates/VelmoraUpdater-run.exe"
# The program has quit before: a process number that no process has. The
# updater starts the program again afterwards; the command-line tool stands
# in for it, as the window program cannot run in a prefix without a display.
set +e
VMP_TEST_UPDATE_PUBLIC_KEY=$public_key VMP_TEST_INSTALL_COMMAND=$(winpath "$work/silent-setup.bat") \
  run "$updates/VelmoraUpdater-run.exe" --installer "$(winpath "$new_setup")" \
  --manifest "$(winpath "$new_setup.vmpmanifest")" --pid 4000000 --app "$(winpath "$folder/velmora-cli.exe")"
status=$?
set -e
log=$(tr -d '\r' 2>/dev/null <"$updates/updater.log" || true)
[ "$status" = 0 ] || fail "the updater ended with $status; its log: $log"
check_installed "$folder" "$higher"
[ ! -e "$default_folder" ] || fail "the update went to the default place, not to the first installation's folder"
grep -q "velmora-cli $version" "$updates/backup/velmora-cli.exe" 2>/dev/null ||
  fail "the updater kept no backup of the older programs"
[[ "$log" == *"Programm neu gestartet mit --updated"* ]] || fail "the updater did not start the program with --updated: $log"
uninstall "$folder"

[ "$failures" = 0 ] && echo "setup $setup: all checks passed"
exit "$failures"
