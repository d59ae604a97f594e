#!/usr/bin/env bash
# The Debian package unpacked into a scratch root: its control data, its programs run
# from there (the same figures as the build's; the desktop under Xvfb finds its samples
# and icons and writes nothing into the user's folders), and no trace of the build.
# Usage: package_test.sh DEB BUILD_DIR
set -euo pipefail
deb=$(readlink -f "$1")
build=$(cd "$2" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

echo "== control data"
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "quentiva_${version}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = quentiva ] || fail "package name"
grep -q "^project(Quentiva VERSION $version " "$source/CMakeLists.txt" || fail "version $version is not the project's"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libxlsxwriter; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Debian's triggers refresh the desktop, MIME and icon caches: no maintainer scripts.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -vE '^\./$|^\./(control|md5sums)$' || true)
[ -z "$scripts" ] || fail "maintainer scripts: $scripts"

echo "== unpacked into $root"
dpkg -x "$deb" "$root"
if grep -rlF -e "$build" -e "$source/" "$root" >"$scratch/traces"; then
  fail "files name the source or build folder: $(tr '\n' ' ' <"$scratch/traces")"
fi
[ "$("$root/usr/bin/quentiva" --version)" = "quentiva $version" ] || fail "quentiva --version"
"$root/usr/bin/quentiva" --help | grep -q "User guide: /usr/share/doc/quentiva/guide/index.html" \
  || fail "quentiva --help does not name the installed guide"
for example in "$root"/usr/share/quentiva/examples/*.qvd; do
  "$root/usr/bin/quentiva" appraise "$example" >"$scratch/installed.txt" || fail "appraise $example"
  "$build/quentiva" appraise "$example" >"$scratch/built.txt" || fail "built appraise $example"
  cmp -s "$scratch/installed.txt" "$scratch/built.txt" || fail "$(basename "$example"): figures differ from the build's"
done

echo "== the desktop from the scratch root"
shots=${QUENTIVA_PACKAGE_SHOTS:-$scratch/shots}
home=$scratch/home
mkdir -p "$home"
export QUENTIVA_HOME=$home/quentiva QUENTIVA_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
       XDG_CONFIG_HOME=$home/xdg-config XDG_CACHE_HOME=$home/cache \
       XDG_DATA_DIRS=$root/usr/share:/usr/share
# Without a samples folder the tour takes the installed samples.
xvfb-run -a -s "-screen 0 1600x1000x24" "$root/usr/bin/quentiva-gui" --screenshots "$shots" >"$scratch/tour.txt" 2>&1 \
  || { cat "$scratch/tour.txt"; fail "the desktop's screenshots from the scratch root"; }
for screen in main-TestData main-WorkedExample template-chooser about; do
  [ -s "$shots/$screen.png" ] || fail "screenshot $screen.png is missing"
done
# Opened with a file, the installed desktop registers nothing in the user's folders.
status=0
xvfb-run -a timeout 6 "$root/usr/bin/quentiva-gui" "$root/usr/share/quentiva/examples/TestData.qvd" \
  >"$scratch/gui.txt" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$scratch/gui.txt"; fail "quentiva-gui ended with $status before it was stopped"; }
[ -z "$(find "$home/data" -name '*quentiva*' 2>/dev/null)" ] \
  || fail "the installed desktop wrote into the user's data folder: $(find "$home/data" -name '*quentiva*')"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "package: all checks passed"
