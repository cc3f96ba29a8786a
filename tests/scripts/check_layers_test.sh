#!/bin/sh
# scripts/check-layers on small source trees: an include of a higher layer
# is found whether it is named from src/ or up and across from the file, a
# header beside the file and one of a lower layer pass.
# Usage: tests/scripts/check_layers_test.sh CHECK_LAYERS
set -u
check=${1:?usage: check_layers_test.sh CHECK_LAYERS}
work=$(mktemp -d "${TMPDIR:-/tmp}/check-layers-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME WANT_STATUS WANT_TEXT FILE=INCLUDE...: a tree holding
# src/pass/Startup.h, src/ledger/Money.h and each FILE with its include line.
case_of() {
  name=$1 want=$2 text=$3; shift 3
  src="$work/$name/src"
  mkdir -p "$src/pass" "$src/ledger"
  : >"$src/pass/Startup.h"
  : >"$src/ledger/Money.h"
  for entry in "$@"; do
    file=${entry%%=*} include=${entry#*=}
    mkdir -p "$(dirname "$src/$file")"
    printf '#include "%s"\n' "$include" >"$src/$file"
  done
  out=$(python3 "$check" "$src" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! printf '%s\n' "$out" | grep -q -- "$text"; then
    echo "FAIL - $name: status $status (want $want), output:"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  else
    echo "ok - $name"
  fi
}

case_of up-and-across 1 "name it from src/" "ledger/A.cpp=../pass/Startup.h"
case_of named-from-src 1 "ledger includes pass/Startup.h (pass)" "ledger/A.cpp=pass/Startup.h"
case_of beside-and-below 0 "0 problems" "ledger/A.cpp=Money.h" "pass/B.cpp=ledger/Money.h"
[ "$failures" -eq 0 ]
