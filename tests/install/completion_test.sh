#!/usr/bin/env bash
# The quentiva completion offers what each position takes: the commands and options
# the program's own help names, report names, value lists and files by extension.
# Usage: completion_test.sh COMPLETION_FILE QUENTIVA_PROGRAM
set -uo pipefail
export LC_ALL=C
completion=$1
program=$(readlink -f "$2")
export PATH="$(dirname "$program"):$PATH"
source /usr/share/bash-completion/bash_completion || exit 1
source "$completion" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.qvd b.qvt c.txt out.pdf && mkdir folder
failures=0
# check EXPECTED WORDS...: the completions of the last word, sorted, space-separated
check() {
  local expected=$1; shift
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
  _quentiva quentiva "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || { echo "quentiva ${*:2}: got '$got', expected '$expected'" >&2; failures=$((failures + 1)); }
}
check "appraise" quentiva app
commands=$(quentiva --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || { echo "quentiva --help lists no commands" >&2; exit 1; }
check "$(printf '%s\n' $commands --help --version | sort | tr '\n' ' ' | sed 's/ $//')" quentiva ""
check "a.qvd b.qvt folder" quentiva appraise ""
check "--cashflow --csv" quentiva appraise --c
check "a.qvd b.qvt cashflow charts charts-2 folder horizontal-cashflow residual summary title" quentiva report ""
check "--pdf --png" quentiva report a.qvd --p
check "--xlsx --xlsx-horizontal" quentiva report a.qvd --x
check "folder out.pdf" quentiva report a.qvd --pdf ""
check "folder" quentiva report a.qvd --png ""
check "--item --item2" quentiva sensitivity a.qvd --it
check "profit-amount profit-percentage" quentiva sensitivity a.qvd --result profit-
check "amount percentage" quentiva sensitivity a.qvd --type ""
check "--month" quentiva explain a.qvd --mo
check "--help" quentiva check --h
check "a.qvd b.qvt c.txt folder out.pdf" quentiva convert a.qvd ""
[ "$failures" -eq 0 ]
