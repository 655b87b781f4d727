#!/bin/bash
# The installer as a user runs it, under Wine in $WINEPREFIX: it needs no
# administrator, installs the zip's files into the user's own programs folder
# with a Start-menu entry, an entry in the list of installed programs and *.tbl
# opening in the window, and takes all of it away again.
#   msi_wine_test.sh INSTALLER.msi VERSION WINE64
set -euo pipefail
msi=$1 version=$2 wine=$3
here=$(cd "$(dirname "$0")" && pwd)
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG=-all
fail() { echo "msi_wine_test: $*" >&2; exit 1; }
win() { "$wine" "$@" 2>/dev/null | tr -d '\r'; }

# For the user alone: no ALLUSERS, and the summary's word count says that no
# elevated rights are needed (bit 8).
msiinfo export "$msi" Property | grep -q '^ALLUSERS' && fail "the installer sets ALLUSERS: it would install for every user"
words=$(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
(( words & 8 )) || fail "the installer asks for elevated rights (word count $words)"
msiinfo export "$msi" Property | tr -d "\r" | grep -q "^ProductVersion	$version\$" || fail "the installer is not of version $version"

folder_of() { "$wine" winepath -u "$(win cmd /c echo "%$1%")" 2>/dev/null; }
installed=$(folder_of LOCALAPPDATA)/Programs/Korvel\ Data\ Converter
entry=$(folder_of APPDATA)/Microsoft/Windows/Start\ Menu/Programs/Korvel\ Data\ Converter.lnk
class='Korvel.DataConverter.tbl'
present() {
  [[ -f $installed/korvel-converter.exe ]] || fail "$1: no $installed/korvel-converter.exe"
  [[ -f $entry ]] || fail "$1: no Start-menu entry $entry"
  # The user's own classes, which Windows lays over the machine's in HKCR (Wine's
  # HKCR shows the machine's alone).
  [[ $(win reg query 'HKCU\Software\Classes\.tbl' /ve) == *"$class"* ]] || fail "$1: *.tbl is not associated with $class"
  local command
  command=$(win reg query "HKCU\\Software\\Classes\\$class\\shell\\open\\command" /ve)
  [[ $command == *'\Korvel Data Converter\korvel-converter.exe" "%1"'* ]] ||
    fail "$1: $class does not open in the window: $command"
  [[ $(win uninstaller --list) == *"|||Korvel Data Converter"* ]] || fail "$1: not in the list of installed programs"
}
absent() {
  [[ ! -e $installed ]] || fail "$1: $installed is left: $(ls -A "$installed")"
  [[ ! -e $entry ]] || fail "$1: the Start-menu entry is left"
  ! win reg query 'HKCU\Software\Classes\.tbl' >/dev/null || fail "$1: the association of *.tbl is left"
  ! win reg query "HKCU\\Software\\Classes\\$class" >/dev/null || fail "$1: $class is left"
  ! win reg query 'HKCU\Software\Korvel' >/dev/null || fail "$1: HKCU\\Software\\Korvel is left"
  [[ $(win uninstaller --list) != *"Korvel Data Converter"* ]] || fail "$1: still in the list of installed programs"
}

absent "before installing"
msi_path=$("$wine" winepath -w "$msi" 2>/dev/null)
"$wine" msiexec /i "$msi_path" /qn || fail "msiexec /i failed ($?)"
# A failed check leaves the prefix as it found it.
trap '"$wine" msiexec /x "$msi_path" /qn 2>/dev/null || true' EXIT
present "installed"
# What was installed is what the zip holds, with its README and notices.
python3 "$here/windows_package_test.py" "$installed"
target=$(LC_ALL=C grep -c -a 'korvel-converter\.exe' "$entry" || true)
((target > 0)) || fail "the Start-menu entry does not lead to korvel-converter.exe"
"$wine" msiexec /x "$msi_path" /qn || fail "msiexec /x failed ($?)"
trap - EXIT
absent "uninstalled"
echo "msi_wine_test: installed for the user alone, with its entries, and taken away again"
