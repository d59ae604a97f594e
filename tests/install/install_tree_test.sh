#!/usr/bin/env bash
# The install tree: `cmake --install` into a scratch prefix, what a Linux desktop reads
# from it checked with the desktop's own validators, and the installed programs run
# from there. Usage: install_tree_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/usr
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" --strip >/dev/null

echo "== the tree"
expected=(bin/quentiva bin/quentiva-gui
          share/quentiva/examples/WorkedExample.qvd share/quentiva/examples/TestData.qvd
          share/quentiva/examples/LeaseholdLetUnits.qvd
          share/quentiva/templates/DefaultTemplate_UK_VAT_20.qvt
          share/applications/quentiva.desktop share/mime/packages/quentiva.xml
          share/metainfo/io.github.quentiva.Quentiva.metainfo.xml
          share/bash-completion/completions/quentiva
          share/man/man1/quentiva.1.gz share/man/man1/quentiva-gui.1.gz
          share/doc/quentiva/copyright share/doc/quentiva/changelog.gz share/doc/quentiva/guide/index.html
          share/doc/quentiva/guide/guide.css share/doc-base/quentiva-guide)
for name in apps/quentiva mimetypes/application-x-quentiva-scheme mimetypes/application-x-quentiva-template; do
  expected+=("share/icons/hicolor/scalable/$name.svg")
  for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/$name.png"); done
done
for f in "${expected[@]}"; do [ -s "$prefix/$f" ] || fail "$f is missing"; done
for size in 16 48 256; do
  file "$prefix/share/icons/hicolor/${size}x$size/apps/quentiva.png" | grep -q "$size x $size" \
    || fail "the $size px icon is not $size x $size"
done
[ -z "$(find "$prefix" -name 'quentiva-build-folder.ini')" ] || fail "the build folder's note was installed"
# Nothing installed names the build folder (the programs find their files from bin/).
if grep -rlF "$build" "$prefix" >/dev/null; then fail "installed files name the build folder: $(grep -rlF "$build" "$prefix" | tr '\n' ' ')"; fi

echo "== validators"
desktop-file-validate "$prefix/share/applications/quentiva.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.quentiva.Quentiva.metainfo.xml" >"$scratch/as.txt" 2>&1 \
  || { cat "$scratch/as.txt"; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/io.github.quentiva.Quentiva.metainfo.xml" \
  || fail "the metainfo's release is not $version"
for page in quentiva quentiva-gui; do
  rendered=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>"$scratch/man.err") || fail "man -l $page"
  [ ! -s "$scratch/man.err" ] || { cat "$scratch/man.err"; fail "man -l $page warns"; }
  sections="NAME SYNOPSIS DESCRIPTION EXAMPLES FILES"
  [ "$page" = quentiva ] && sections="$sections COMMANDS"
  for section in $sections; do
    grep -q "^$section" <<<"$rendered" || fail "$page(1) has no $section section"
  done
  grep -q "$version" <<<"$rendered" || fail "$page(1) does not give the version $version"
done
# Each command of quentiva --help has its own help in quentiva(1).
rendered=$(MANWIDTH=200 man -l "$prefix/share/man/man1/quentiva.1.gz" 2>/dev/null)
for command in $("$prefix/bin/quentiva" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'); do
  grep -q "Usage: quentiva $command " <<<"$rendered" || fail "quentiva(1) lacks the help of $command"
done

echo "== file types"
mkdir -p "$scratch/data/mime/packages"
cp "$prefix/share/mime/packages/quentiva.xml" "$scratch/data/mime/packages/"
update-mime-database "$scratch/data/mime" >/dev/null 2>&1
grep -q "^application/x-quentiva-scheme:\*.qvd$" "$scratch/data/mime/globs" || fail "no *.qvd glob"
grep -q "^application/x-quentiva-template:\*.qvt$" "$scratch/data/mime/globs" || fail "no *.qvt glob"
grep -q "^application/x-quentiva-scheme$" "$scratch/data/mime/types" || fail "no scheme type"
# A scheme under a name without the extension is known by its first line.
cp "$prefix/share/quentiva/examples/TestData.qvd" "$scratch/scheme-without-extension"
printf 'plain text\n' >"$scratch/not-a-scheme"
for f in scheme-without-extension:application/x-quentiva-scheme not-a-scheme:text/plain; do
  got=$(XDG_DATA_HOME="$scratch/data" XDG_DATA_DIRS=/usr/share mimetype -b "$scratch/${f%%:*}")
  [ "$got" = "${f#*:}" ] || fail "${f%%:*} is $got, not ${f#*:}"
done

echo "== the installed programs"
[ "$("$prefix/bin/quentiva" --version)" = "quentiva $version" ] || fail "quentiva --version"
[ "$("$prefix/bin/quentiva-gui" --version)" = "quentiva-gui $version" ] || fail "quentiva-gui --version"
"$prefix/bin/quentiva" --help | grep -q "User guide: /.*/guide/index.html" || fail "quentiva --help names no guide"
for example in "$prefix"/share/quentiva/examples/*.qvd; do
  "$prefix/bin/quentiva" appraise "$example" --json >"$scratch/installed.json" || fail "installed appraise $example"
  "$build/quentiva" appraise "$example" --json >"$scratch/built.json" || fail "built appraise $example"
  cmp -s "$scratch/installed.json" "$scratch/built.json" || fail "$(basename "$example"): the installed figures differ"
  grep -q '"SiteValue": [0-9-]' "$scratch/installed.json" || fail "$(basename "$example"): no site value"
done

echo "== the guide's links and pictures"
"$here/guide_links_test.sh" "$prefix/share/doc/quentiva/guide" || fail "the guide has broken links"

echo "== bash completion"
"$here/completion_test.sh" "$prefix/share/bash-completion/completions/quentiva" "$prefix/bin/quentiva" || fail "bash completion"

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "install tree: all checks passed"
