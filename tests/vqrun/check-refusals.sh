#!/usr/bin/env bash
# vqrun with the heap refusing one request, for every request before the compile starts (the host's
# start-up, the engine's load and class registration, the reading of the script), the script read
# from a file and from standard input. Each run ends as the unrefused one does, with error 93 at
# the first line (a refusal the compile's own start meets), or with one of the runner's refusal
# statuses and its message: 66 (the script cannot be read), 70 (the engine cannot
# be loaded), 71 ("vqrun: out of memory"). Never a signal, the loader's 127, or success with other
# output.
# Usage: check-refusals.sh VQRUN PRELOAD-LIBRARY
set -u
vqrun=$1 preload=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Long enough that reading it grows the buffer more than once.
{
  for i in $(seq 1 300); do echo "' a comment line that makes the text longer than one read buffer, $i"; done
  echo 'Dim s As String = "read"'
  echo 'Print s + " whole"'
} >"$work/script.vqs"

fail=0
for mode in file stdin; do
  if [ "$mode" = file ]; then run=("$vqrun" "$work/script.vqs"); else run=("$vqrun" -); fi
  VQ_REFUSE_REPORT="$work/count" LD_PRELOAD="$preload" "${run[@]}" <"$work/script.vqs" \
    >"$work/reference.out" 2>"$work/reference.err"
  status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/reference.err" ] || [ "$(cat "$work/reference.out")" != "read whole" ]; then
    echo "$mode: the unrefused run ended with status $status"; cat "$work/reference.err"; exit 1
  fi
  before=$(cat "$work/count" 2>/dev/null)
  if [ -z "$before" ] || [ "$before" -lt 50 ]; then
    echo "$mode: the compile's start was not seen (${before:-no count})"; exit 1
  fi
  for ((n = 1; n <= before; n++)); do
    timeout 20 env VQ_REFUSE_AT=$n LD_PRELOAD="$preload" "${run[@]}" <"$work/script.vqs" >"$work/out" 2>"$work/err"
    status=$?
    err=$(head -c 300 "$work/err")
    case $status in
      0) if cmp -s "$work/out" "$work/reference.out" && [ ! -s "$work/err" ]; then continue; fi ;;
      1) if [ "$(cat "$work/err")" = "${run[1]}:1: error 93" ] && [ ! -s "$work/out" ]; then continue; fi ;;
      66) if grep -qE "^vqrun: cannot read " "$work/err" && [ ! -s "$work/out" ]; then continue; fi ;;
      70) if grep -qE "^vqrun: (cannot load plug-in|.* has no VqScript class)" "$work/err" && [ ! -s "$work/out" ]; then continue; fi ;;
      71) if [ "$(tail -n 1 "$work/err")" = "vqrun: out of memory" ] && [ ! -s "$work/out" ]; then continue; fi ;;
    esac
    echo "$mode, request $n of $before refused: status $status, stdout '$(head -c 100 "$work/out")', stderr '$err'"
    fail=1
  done
done
exit $fail
