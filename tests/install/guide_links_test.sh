#!/usr/bin/env bash
# Every local link and picture of the guide's HTML pages names a file that is there,
# and nothing of the Markdown is left unrendered.
# Usage: guide_links_test.sh GUIDE_DIR
set -euo pipefail
dir=$1
broken=0
pages=("$dir"/*.html)
[ -e "${pages[0]}" ] || { echo "no HTML pages in $dir" >&2; exit 1; }
for page in "${pages[@]}"; do
  while IFS= read -r target; do
    case $target in
      http://* | https://* | mailto:* | '#'*) continue ;;
    esac
    path=${target%%#*}
    [ -e "$(dirname "$page")/$path" ] || { echo "$(basename "$page"): $target is missing" >&2; broken=$((broken + 1)); }
  done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="(.*)"$/\2/')
done
# cmark knows no tables: a table written in the Markdown shows as a paragraph of pipes.
for page in "${pages[@]}"; do
  if grep -q '^<p>|' "$page"; then echo "$(basename "$page"): a table cmark cannot render" >&2; broken=$((broken + 1)); fi
done
[ "$broken" -eq 0 ]
