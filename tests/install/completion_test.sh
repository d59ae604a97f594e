#!/usr/bin/env bash
# The quentiva completion offers what each position takes. Usage: completion_test.sh FILE
set -uo pipefail
export LC_ALL=C
completion=$1
source /usr/share/bash-completion/bash_completion || exit 1
source "$completion" || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch a.qvd b.qvt c.txt out.pdf && mkdir folder
failures=0
# words... | expected completions (sorted, space-separated)
check() {
  local expected=$1; shift
  COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
  _quentiva quentiva "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$expected" ] || { echo "quentiva ${*:2}: got '$got', expected '$expected'" >&2; failures=$((failures + 1)); }
}
check "appraise" quentiva app
check "--help --version appraise check compare convert explain items report sensitivity" quentiva ""
check "a.qvd b.qvt folder" quentiva appraise ""
check "a.qvd b.qvt cashflow charts charts-2 folder horizontal-cashflow residual summary title" quentiva report ""
check "--pdf --png" quentiva report a.qvd --p
check "folder out.pdf" quentiva report a.qvd --pdf ""
check "folder" quentiva report a.qvd --png ""
check "profit-amount profit-percentage" quentiva sensitivity a.qvd --result profit-
check "amount percentage" quentiva sensitivity a.qvd --type ""
check "--month" quentiva explain a.qvd --mo
check "a.qvd b.qvt c.txt folder out.pdf" quentiva convert a.qvd ""
[ "$failures" -eq 0 ]
