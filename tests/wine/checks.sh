# The frame of the Wine tests of command lines (no window); sourced after
# common.sh, not run.
#
#   . tests/wine/checks.sh
#   wine_scratch NAME
#   check DESCRIPTION COMMAND...
#   ...
#   checks_end TITLE
#
# wine_scratch makes the run's scratch folder $tmp (removed at the end, with
# the prefix's server ended) and starts the prefix. check counts a check that
# passes when COMMAND succeeds and names one that fails; checks_end prints
# the counts and returns non-zero when any check failed.

passed=0
failed=0
check() {
  name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
  fi
}
same() { cmp -s "$1" "$2"; }

wine_scratch() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap wine_scratch_cleanup EXIT
  trap 'exit 130' INT TERM
  wine_start
}
wine_scratch_cleanup() {
  wineserver -k >/dev/null 2>&1
  chmod -R u+w "$tmp" 2>/dev/null
  rm -rf "$tmp"
}

checks_end() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
