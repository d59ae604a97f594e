#!/usr/bin/env bash
# Installs the package with apt on this machine, checks what the desktop sees, and
# removes it again, leaving nothing under /usr. Only for a machine that is thrown away
# afterwards (CI runs it as root). Usage: apt_install_test.sh DEB
set -euo pipefail
deb=$(readlink -f "$1")
version=$(dpkg-deb -f "$deb" Version)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export DEBIAN_FRONTEND=noninteractive

apt-get install -y "$deb" >"$scratch/install.txt" 2>&1 || { cat "$scratch/install.txt"; exit 1; }
dpkg -L quentiva >"$scratch/files"
[ "$(/usr/bin/quentiva --version)" = "quentiva $version" ] || fail "/usr/bin/quentiva --version"
[ "$(/usr/bin/quentiva-gui --version)" = "quentiva-gui $version" ] || fail "/usr/bin/quentiva-gui --version"
[ "$(man -w quentiva)" = /usr/share/man/man1/quentiva.1.gz ] || fail "man quentiva"
man -P cat quentiva 2>/dev/null | grep -q EXAMPLES || fail "man quentiva has no examples"
# A user with nothing of their own: the desktop's answers come from the package.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/data XDG_CONFIG_HOME=$scratch/home/config
mkdir -p "$HOME"
cp /usr/share/quentiva/examples/TestData.qvd "$scratch/scheme.qvd"
[ "$(xdg-mime query filetype "$scratch/scheme.qvd")" = application/x-quentiva-scheme ] || fail "the .qvd file type"
[ "$(xdg-mime query default application/x-quentiva-scheme)" = quentiva.desktop ] || fail "the .qvd default program"
grep -q "application/x-quentiva-scheme=.*quentiva.desktop" /usr/share/applications/mimeinfo.cache \
  || fail "the desktop database does not list the launcher"

apt-get remove -y quentiva >"$scratch/remove.txt" 2>&1 || { cat "$scratch/remove.txt"; fail "apt-get remove"; }
while IFS= read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "$path is still there"
done <"$scratch/files"
left=$(find /usr -iname '*quentiva*' 2>/dev/null || true)
[ -z "$left" ] || fail "left under /usr: $left"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "apt install and remove: all checks passed"
