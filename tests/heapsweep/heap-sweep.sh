#!/bin/bash
# The whole-process sweep: vqrun runs the program once with every heap request granted, then once
# with request N refused and once with every request from N on refused, for every N the first run
# made (malloc, calloc and realloc, through a preloaded library). Each run must end in one of:
#   error 93 at a line of the program (exit status 1);
#   an OutOfMemoryException or NilObjectException the program caught (it prints "caught CLASS"),
#     or an exception vqrun reported after part of the first run's output or none (exit status 2;
#     vqrun names only the host's classes, so a script's exception and a run that could not start
#     read "RuntimeException");
#   one of vqrun's refusal statuses (66 the script could not be read, 70 the engine could not be
#     loaded, 71 out of memory elsewhere);
#   the first run's own output and status.
# Never a signal, a hang, the loader's 127, or exit 0 with other output.
# A crash is placed by its innermost frame with a source line: under host/ it is the host's, under
# runtime/ or in the script's own code (reached from RunReadyCode::Run) the run's, else the
# compile's.
# usage: heap-sweep.sh VQRUN REFUSING_LIBRARY PROGRAM
set -u
vqrun=$1 library=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/sweep.vqs"
cd "$work" || exit 2
lines=$(wc -l < sweep.vqs)

VQ_REFUSE_COUNT=count timeout 20 env LD_PRELOAD=$library "$vqrun" sweep.vqs > expected.out 2> expected.err
expectedStatus=$?
requests=$(cat count 2> /dev/null || echo 0)
if [ "$expectedStatus" -ne 0 ] || [ "$requests" -lt 500 ]; then
  echo "the unrefused run failed (status $expectedStatus, $requests requests)"
  cat expected.err
  exit 1
fi

# Prints nothing when the outcome is allowed, else what went wrong.
judge() {
  local status=$1
  case $status in
    66|70|71) return ;;
  esac
  if [ "$status" -eq "$expectedStatus" ] && cmp -s out expected.out; then return; fi
  if [ "$status" -eq 1 ] && ! [ -s out ]; then
    local line
    line=$(sed -n 's/^sweep\.vqs:\([0-9][0-9]*\): error 93$/\1/p' err)
    if [ -n "$line" ] && [ "$(wc -l < err)" -eq 1 ] && [ "$line" -ge 1 ] && [ "$line" -le "$lines" ]; then return; fi
  fi
  if [ "$status" -eq 2 ] && [ "$(cat err)" = "sweep.vqs: runtime error: RuntimeException" ] &&
    cmp -s out <(head -c "$(wc -c < out)" expected.out); then
    return
  fi
  if [ "$status" -eq 0 ] && grep -qE '^caught (OutOfMemoryException|NilObjectException)$' out; then return; fi
  case $status in
    124) echo "a hang" ;;
    127) echo "the loader's exit 127" ;;
    0) echo "exit 0 with other output" ;;
    *) if [ "$status" -gt 128 ]; then echo "signal $((status - 128))"; else echo "status $status: $(head -c 200 err)"; fi ;;
  esac
}

# Where a crash lies: host, run or compile, and the frame. With line information the innermost
# frame with a source line decides; without (the release build) the innermost frame outside the C
# library: the executable's own code is the host's, the script's code (no symbol) and the
# runtime's routines are the run's, the rest of the engine is the compile's.
place() {
  local trace frame
  trace=$(VQ_REFUSE_AT=$1 VQ_REFUSE_FROM=$2 timeout 60 gdb -batch -nx \
      -ex "set exec-wrapper env LD_PRELOAD=$library" -ex run -ex bt --args "$vqrun" sweep.vqs 2>&1 |
    grep -E '^#[0-9]+ ')
  frame=$(echo "$trace" | grep -m1 -E ' at /' | sed 's/.* at //')
  if [ -n "$frame" ]; then
    case $frame in
      */host/*) echo "host $frame" ;;
      */runtime/*|*/ExecutableMemory.h:*) echo "run $frame" ;;
      *) echo "compile $frame" ;;
    esac
    return
  fi
  frame=$(echo "$trace" | grep -v -E '__kernel_vsyscall|/libc\.so|/libstdc\+\+|/libgcc' | head -1 |
    sed -E 's/^#[0-9]+ +(0x[0-9a-f]+ in )?//')
  case $frame in
    *" from "*ScriptEngine.so)
      case $frame in
        Runtime*|Raise*|*Exception*|RunReadyCode::Run*|*Interpreter::Run*) echo "run $frame" ;;
        *) echo "compile $frame" ;;
      esac ;;
    "?? ()"*) echo "run $frame" ;;
    *" from "*) echo "host $frame" ;;
    *) echo "host $frame" ;;
  esac
}

failures=0
for from in 0 1; do
  for ((n = 1; n <= requests; n++)); do
    VQ_REFUSE_AT=$n VQ_REFUSE_FROM=$from timeout 20 env LD_PRELOAD=$library "$vqrun" sweep.vqs > out 2> err
    status=$?
    verdict=$(judge $status)
    [ -z "$verdict" ] && continue
    where="no signal"
    if [ "$status" -gt 128 ] && [ "$status" -ne 255 ]; then
      where="compile"
      if command -v gdb > /dev/null; then where=$(place $n $from); fi
    fi
    mode=$([ $from -eq 1 ] && echo "every request from $n" || echo "request $n")
    echo "$mode refused: $verdict [$where]"
    failures=$((failures + 1))
  done
done
echo "$requests requests; $failures failures"
[ "$failures" -eq 0 ]
