#!/usr/bin/env bash
# cmake --install into an empty prefix: the installation runs a pass from
# there (automatic mode, and confirm mode where a virtual display can be had:
# the window harness's, tests/window/harness.sh), and installing again keeps
# the settings file that the passes wrote.
# Usage: tests/install/run.sh BUILD_FOLDER
set -u
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../window/harness.sh"
prefix=$(mktemp -d "${TMPDIR:-/tmp}/korvu-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failures=0
ok() { echo "ok - $1"; }
fail() { echo "FAIL - $1"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL - cmake --install"; exit 1; }
for f in bin/korvu bin/KorvuEnvSet bin/korvu-sim lib/korvu/korvu lib/korvu/korvu-window lib/korvu/KorvuG.ini \
         share/korvu/examples/KorvuG.ini share/doc/Korvu/README.md share/doc/Korvu/docs/window.png; do
  if [ -e "$prefix/$f" ]; then ok "installed $f"; else fail "installed $f"; fi
done

# The race of the README's sample: group 3, race 5, previous race missed.
set -- 3 TOKYO TOKYO 5 4 1015 0.0 \
  1.8 3.2 5.5 8.0 12.4  1.1 1.4 1.9 2.6 3.3  4.2 7.9 11.0 15.2 22.8 \
  5.1 8.5 14.3 20.6 31.0  1.9 2.7 3.8 5.2 7.4
run_dir=$prefix/work
mkdir -p "$run_dir/vote"   # the sample's VontaroRead is "vote/", from the working folder
cd "$run_dir" || exit 1
if env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/korvu" "$@" 2>err.txt; then
  ok "automatic pass through bin/korvu exits 0"
else
  fail "automatic pass through bin/korvu exits 0 ($(cat err.txt))"
fi
if [ -f vote/35.INS ]; then ok "instruction file written"; else fail "instruction file written"; fi
if tr -d '\r' < "$prefix/lib/korvu/KorvuG.ini" | grep -qx 'PN=49600'; then
  ok "the settings file in lib/korvu has the new balance"
else
  fail "the settings file in lib/korvu has the new balance"
fi

# Installing again keeps the ledger.
cmake --install "$build" --prefix "$prefix" >/dev/null
if tr -d '\r' < "$prefix/lib/korvu/KorvuG.ini" | grep -qx 'PN=49600'; then
  ok "installing again keeps the settings file"
else
  fail "installing again keeps the settings file"
fi

# Confirm mode: the window opens from the installed module; Return presses
# Execute, the focused button. The pass is the day's next race (race 6,
# race 5 missed): race 5 again would be a repeat of the group's last booked
# pass, which books nothing and opens no window.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  harness_start korvu-install 120
  trap 'harness_cleanup; rm -rf "$prefix"' EXIT
  stop_program() { [ -n "$korvu_pid" ] && kill "$korvu_pid" 2>/dev/null; }
  LC_ALL=C sed -i 's/^OKStep=False/OKStep=True/' "$prefix/lib/korvu/KorvuG.ini"
  rm -f vote/35.INS
  "$prefix/bin/korvu" "$1" "$2" "$3" 6 5 "${@:6}" &
  korvu_pid=$!
  # A loaded machine (the whole suite in parallel) may take a while to show
  # the window; the wait is bounded all the same.
  if window=$(find_window 'Korvu version' 30); then
    ok "confirm mode opens the window"
    timeout 5 xdotool key --window "$window" Return 2>/dev/null
  else
    fail "confirm mode opens the window"
    kill "$korvu_pid" 2>/dev/null
  fi
  # A pass still running 10 s after Execute is stopped: status -1.
  wait_end 10
  if [ $status -eq 0 ] && [ -f vote/36.INS ]; then
    ok "Execute commits the pass"
  else
    fail "Execute commits the pass (status $status)"
  fi
else
  echo "skip - confirm mode: no Xvfb or xdotool"
fi

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "install: all checks passed"
