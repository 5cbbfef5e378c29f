#!/usr/bin/env bash
# Generates programs whose operands spell handler blocks and Try markers (a jump opcode E9 or EB,
# then the word 1041, 1042 or 1043 five bytes on) after a raise, runs each through vqrun with the
# leak check and compares what it prints: every case prints its Catch line, nothing else.
# The bytes come from immediates (call arguments, stores to locals, globals and fields, compared
# values), from field offsets (a wide object's, written as 32-bit immediates beside them) and from
# the globals' addresses, which move with every run; each is placed after 0 to 7 filler statements, so
# that it lies at every distance after the raise, in a Try, in a method without one, and inside a
# Try begun after the raise.
# Usage: marker-sweep.sh VQRUN [WORKDIR]   (VQRUN_ENGINE as for the script tests)
set -u
vqrun=$1
work=${2:-}
if [ -z "$work" ]; then
  work=$(mktemp -d) || exit 1
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

jumps=(233 235 '&HE900' '&HEB00' '&HE90000' '&HEB0000' '&HE9000000' '&HEB000000')
markers=(1041 1042 1043)
max_distance=7

# A statement pair that writes jump value J before marker value M, or M before J. Every case
# Sub declares li, lj and pad and holds o As New Box and w As New Wide.
pattern() {  # kind J M: sets pat
  case $1 in
    call) pat="Two $3, $2" ;;           # pushed last first: push J; push M
    call-swapped) pat="Two $2, $3" ;;
    three) pat="Three $3, 7, $2" ;;
    locals) printf -v pat 'li = %s\n    lj = %s' "$2" "$3" ;;
    locals-swapped) printf -v pat 'lj = %s\n    li = %s' "$3" "$2" ;;
    globals) printf -v pat 'gi = %s\n    gj = %s' "$2" "$3" ;;
    fields) printf -v pat 'o.x = %s\n    o.y = %s' "$2" "$3" ;;
    field-then-local) printf -v pat 'o.x = %s\n    lj = %s' "$2" "$3" ;;
    compare) pat="If li = $2 Then lj = $3" ;;
  esac
}
kinds=(call call-swapped three locals locals-swapped globals fields field-then-local compare)

# Field offsets: Wide's field bK lies 24 + 4 * K bytes into the object, past 255 from b58 on, so its
# offset is a 32-bit immediate next to the values written around it.
offset_pattern() {  # index J M: sets pat
  case $1 in
    0) pat="w.b209 = True"$'\n'"    lj = $3" ;;
    1) pat="w.b211 = True"$'\n'"    lj = $3" ;;
    2) pat="li = $2"$'\n'"    w.b$(($3 - 24)) = True" ;;
    3) pat="w.b209 = w.b$(($3 - 24))" ;;
    4) pat="If w.b211 Then w.b$(($3 - 24)) = False" ;;
    5) pat="o.x = $2"$'\n'"    w.b$(($3 - 24)) = True" ;;
    6) pat="w.b209 = True"$'\n'"    w.b$(($3 - 24)) = True" ;;
    7) pat="If w.b209 Then lj = $3" ;;
  esac
}
offset_cases=8

make_prelude() {
  cat <<'VQS'
Sub Two(a As Integer, b As Integer)
  Print "never " + Str(a + b)
End Sub
Sub Three(a As Integer, b As Integer, c As Integer)
  Print "never " + Str(a + b + c)
End Sub
Sub Fail()
  Raise New RuntimeException
End Sub
Class Box
  x As Integer
  y As Integer
End Class
VQS
  echo "Class Wide"
  for ((k = 0; k < 1020; k++)); do echo "  b$k As Boolean"; done
  echo "End Class"
  echo "Dim a(1) As Integer"
  echo "Dim gi, gj As Integer"
}

make_locals() {
  echo "  Dim li, lj, pad As Integer"
  echo "  Dim o As New Box"
  echo "  Dim w As New Wide"
}
# Made once: the same for every program and case.
make_prelude >"$work/prelude"
case_locals=$(make_locals)

pads() {  # count: sets body to that many filler statements
  local i
  body=
  for ((i = 0; i < $1; i++)); do body+="    pad = pad + $((i + 1))"$'\n'; done
}

# One case Sub in the given context around the statements in body.
case_sub() {  # context n
  echo "Sub Case$2()"
  echo "$case_locals"
  case $1 in
    try)   # the raise and the operands in one Try, its Catch in the same method
      echo "  Try"
      echo "    a(5) = 1"
      echo -n "$body"
      echo "  Catch e As OutOfBoundsException"
      echo "    Print \"caught $2\""
      echo "  End Try"
      ;;
    method)   # a method with no Try: its catch-all passes the exception to the caller
      echo "  Fail"
      echo -n "$body"
      ;;
    nested)   # the operands inside a Try begun after the raise, whose handler is not the raise's
      echo "  Try"
      echo "    Raise New RuntimeException"
      echo "    Try"
      echo -n "$body"
      echo "    Catch inner"
      echo "      Print \"inner $2\""
      echo "    End Try"
      echo "  Catch e"
      echo "    Print \"caught $2\""
      echo "  End Try"
      ;;
  esac
  echo "End Sub"
}

call_case() {  # context n
  if [ "$1" = method ]; then
    printf 'Try\n  Case%s\nCatch e\n  Print "caught %s"\nEnd Try\n' "$2" "$2"
  else
    echo "Case$2"
  fi
}

failures=0 programs=0
run_program() {  # name count
  local name=$1 count=$2 i
  for ((i = 1; i <= count; i++)); do echo "caught $i"; done >"$work/$name.expected"
  "$vqrun" "$work/$name.vqs" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  programs=$((programs + 1))
  if [ $status -ne 0 ] || ! cmp -s "$work/$name.expected" "$work/$name.out"; then
    failures=$((failures + 1))
    echo "FAIL $name (exit status $status):"
    diff "$work/$name.expected" "$work/$name.out" | head -5
    head -3 "$work/$name.err"
  fi
}

# The next case Sub: d filler statements, then those the pattern command sets in pat.
add_case() {  # context d pattern-command...
  local context=$1 d=$2
  shift 2
  n=$((n + 1))
  pads $d
  "$@"
  body+="    $pat"$'\n'
  case_sub $context $n
}

for context in try method nested; do
  for kind in "${kinds[@]}" offsets; do
    for m in "${markers[@]}"; do
      name=$context-$kind-$m
      n=0
      {
        cat "$work/prelude"
        if [ "$kind" = offsets ]; then
          for ((c = 0; c < offset_cases; c++)); do
            for ((d = 0; d <= max_distance; d++)); do
              add_case $context $d offset_pattern $c "${jumps[$((d % ${#jumps[@]}))]}" $m
            done
          done
        else
          for j in "${jumps[@]}"; do
            for ((d = 0; d <= max_distance; d++)); do
              add_case $context $d pattern $kind "$j" $m
            done
          done
        fi
        for ((i = 1; i <= n; i++)); do call_case $context $i; done
      } >"$work/$name.vqs"
      run_program "$name" $n
    done
  done
done
echo "$((programs - failures)) passed, $failures failed"
[ $failures -eq 0 ]
