#!/usr/bin/env bash
# Runs one .vqs script through vqrun and checks what its comments say it must do:
#   ' expect: TEXT                               one line of standard output, in order
#   ' input: TEXT                                one line of standard input
#   ' expect compile error: line L number N      "FILE:L: error N" on stderr, exit status 1
#   ' expect runtime error: CLASS                "FILE: runtime error: CLASS" on stderr, exit status 2
#   ' expect left alive: COUNTS                  what the leak check reports ("vqrun: the run left
#                                                COUNTS alive" on stderr), exit status 3 unless an
#                                                error's status comes first
# Usage: run-script.sh VQRUN SCRIPT
set -u
vqrun=$1 script=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# "' expect:" with nothing after it stands for an empty line.
grep -E "^[[:space:]]*' expect:" "$script" | sed -E "s/^[[:space:]]*' expect: ?//" >"$work/expected.out"
grep -E "^[[:space:]]*' input:" "$script" | sed -E "s/^[[:space:]]*' input: ?//" >"$work/input"

status=0
: >"$work/expected.err"
while read -r line number; do
  echo "$script:$line: error $number" >>"$work/expected.err"
  status=1
done < <(sed -nE "s/^[[:space:]]*' expect compile error: line ([0-9]+) number ([0-9]+).*/\1 \2/p" "$script")
while read -r class; do
  echo "$script: runtime error: $class" >>"$work/expected.err"
  status=2
done < <(sed -nE "s/^[[:space:]]*' expect runtime error: ([A-Za-z]+).*/\1/p" "$script")
while read -r counts; do
  echo "vqrun: the run left $counts alive" >>"$work/expected.err"
  [ "$status" -eq 0 ] && status=3
done < <(sed -nE "s/^[[:space:]]*' expect left alive: (.*[^[:space:]])[[:space:]]*$/\1/p" "$script")

"$vqrun" "$script" <"$work/input" >"$work/actual.out" 2>"$work/actual.err"
actual=$?

fail=0
if ! diff -u "$work/expected.out" "$work/actual.out" >"$work/diff"; then
  echo "standard output differs:"; cat "$work/diff"; fail=1
fi
if ! diff -u "$work/expected.err" "$work/actual.err" >"$work/diff"; then
  echo "standard error differs:"; cat "$work/diff"; fail=1
fi
if [ "$actual" -ne "$status" ]; then
  echo "exit status $actual, expected $status"; fail=1
fi
exit $fail
