#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs one of them.
#   run-fuzz.sh compile|run SECONDS [libFuzzer options...]
# The corpus starts from every .vqs of the tree and tests/fuzz/seeds/; it grows in
# build/fuzz/corpus-TARGET. Crashes land in build/fuzz/findings/. Longer runs: give more seconds,
# e.g. run-fuzz.sh compile 3600 -jobs=8 -workers=8 (the workers log to fuzz-N.log in the current folder).
# An input slower than VQ_FUZZ_TIMEOUT seconds is a finding. The default, 5, is what the tree's slowest
# seeds need in this build with room to spare (the 3,000 chained calls of the import-limit script
# take about 2 s), so no job ends at one of its own seeds.
set -euo pipefail
target=${1:?target: compile or run} seconds=${2:?seconds}
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/fuzz

missing() {
  echo "run-fuzz: $1 is missing" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
command -v clang++ >/dev/null || missing clang++
clang_lib=$(clang++ -m32 -print-file-name=libclang_rt.fuzzer-i386.a 2>/dev/null || true)
[ -f "$clang_lib" ] || missing libclang_rt.fuzzer-i386.a

if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVQ_SANITIZE=ON -DVQ_FUZZ=ON -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
fi
cmake --build "$out" --target "fuzz_$target" -j "$(nproc)" >/dev/null

# The dictionary: every keyword of the lexer's table, quoted for libFuzzer, and the fixed list.
dict=$out/keywords.dict
sed -nE 's/^VQ_KEYWORD\([A-Za-z_0-9]+, "([^"#]+)"\).*/"\1"/p' "$root/compiler/frontend/tokens.def" >"$dict"
grep -vE '^(#|$)' "$root/tests/fuzz/fixed.dict" >>"$dict"

# The seeds are refreshed from the tree on every run; what the fuzzer adds grows in corpus-TARGET,
# or, with VQ_FUZZ_FRESH=1 (the short CTest run), in a scratch folder dropped afterwards.
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$out/findings"
# Scripts under pending/ wait for a known fault to be mended: as seeds they would only find it again.
find "$root/examples" "$root/tests/scripts" "$root/tests/fuzz/seeds" -path "$root/tests/scripts/pending" -prune \
  -o -name '*.vqs' -exec cp {} "$seeds/" \;
if [ "${VQ_FUZZ_FRESH:-}" = 1 ]; then
  corpus=$(mktemp -d)
  trap 'rm -rf "$corpus"' EXIT
else
  corpus=$out/corpus-$target
  mkdir -p "$corpus"
fi

log=$out/fuzz-$target.log
set +e
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$out/tests/fuzz/fuzz_$target" "$corpus" "$seeds" -dict="$dict" -max_total_time="$seconds" -timeout="${VQ_FUZZ_TIMEOUT:-5}" -rss_limit_mb=2048 \
  -max_len=65536 -artifact_prefix="$out/findings/" -print_final_stats=1 "$@" 2>"$log"
status=$?
set -e
grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
if [ $status -ne 0 ]; then tail -60 "$log"; fi
exit $status
