#!/usr/bin/env bash
# vqrun's own arguments and its reading of the script: usage, unreadable files, "-".
# Usage: check-args.sh VQRUN DIR-OF-CASES   (VQRUN_ENGINE set to the stand-in)
set -u
vqrun=$1 cases=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
fail=0
# name, expected status, expected stdout, expected stderr (a grep -E pattern, "" for none), command...
check() {
  local name=$1 status=$2 out=$3 err=$4; shift 4
  "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  if [ "$actual" -ne "$status" ]; then echo "$name: exit status $actual, expected $status"; fail=1; fi
  if [ "$(cat "$work/out")" != "$out" ]; then echo "$name: stdout"; cat "$work/out"; fail=1; fi
  if { [ -z "$err" ] && [ -s "$work/err" ]; } || { [ -n "$err" ] && ! grep -qE "$err" "$work/err"; }; then
    echo "$name: stderr"; cat "$work/err"; fail=1
  fi
}
check "no argument" 64 "" "^usage: vqrun FILE" "$vqrun"
check "two arguments" 64 "" "^usage: vqrun FILE" "$vqrun" a b
check "an option" 64 "" "^usage: vqrun FILE" "$vqrun" -x
check "missing file" 66 "" "^vqrun: cannot read $work/none.vqs: No such file or directory$" "$vqrun" "$work/none.vqs"
check "a directory" 66 "" "^vqrun: cannot read $work: " "$vqrun" "$work"
printf 'print from stdin\n' >"$work/script"
check "script on stdin" 0 "from stdin" "" sh -c "\"$vqrun\" - <\"$work/script\""
# The script took all of standard input, so Input reads the end: "".
printf 'input\n' >"$work/script"
check "input after a stdin script" 0 "read: " "" sh -c "\"$vqrun\" - <\"$work/script\""
printf 'error 7\n' >"$work/script"
check "stdin compile error" 1 "" "^-:1: error 7$" sh -c "\"$vqrun\" - <\"$work/script\""
# The engine's text ends at a NUL byte: a script holding one would run only its first part.
printf 'print a\0print b\n' >"$work/nul.vqs"
check "a NUL byte" 65 "" "^vqrun: $work/nul.vqs: NUL byte at offset 7$" "$vqrun" "$work/nul.vqs"
printf 'print a\nprint b\n\0' >"$work/script"
check "a NUL byte last, on stdin" 65 "" "^vqrun: -: NUL byte at offset 16$" \
  sh -c "\"$vqrun\" - <\"$work/script\""
printf '\0' >"$work/script"
check "only a NUL byte" 65 "" "^vqrun: $work/script: NUL byte at offset 0$" "$vqrun" "$work/script"
# The leak check: counts before the script object is made and after it is gone.
check "no leak" 0 "clean" "" env VQRUN_CHECK_LEAKS=1 sh -c "printf 'print clean\\n' | \"$vqrun\" -"
check "a leak" 3 "" "^vqrun: the run left 1 objects, 1 string storages and 0 arrays alive$" \
  env VQRUN_CHECK_LEAKS=1 sh -c "printf 'leak\\n' | \"$vqrun\" -"
check "a leak unchecked" 0 "" "" sh -c "printf 'leak\\n' | \"$vqrun\" -"
check "engine missing" 70 "" "^vqrun: cannot load plug-in $work/none.so" \
  env VQRUN_ENGINE="$work/none.so" "$vqrun" "$cases/clean.txt"
# Lines that cannot be written are a failure, not a success: a full device, a closed stdout.
check "output to a full device" 74 "" "^vqrun: output lost$" sh -c "\"$vqrun\" \"$cases/clean.txt\" >/dev/full"
check "stdout closed" 74 "" "^vqrun: output lost$" sh -c "\"$vqrun\" \"$cases/clean.txt\" >&-"
# A reader that goes away: more than a pipe holds, so a write meets the closed end (EPIPE, or the
# signal that would end vqrun without a word).
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "print line %d of a script whose reader leaves early\n", i }' \
  >"$work/many.txt"
check "a reader that goes away" 74 "" "^vqrun: output lost$" \
  bash -c "\"$vqrun\" \"$work/many.txt\" | head -c 10 >/dev/null; exit \${PIPESTATUS[0]}"
printf '\n' >"$work/script"
check "nothing printed to a full device" 0 "" "" sh -c "\"$vqrun\" \"$work/script\" >/dev/full"
exit $fail
