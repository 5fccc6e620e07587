#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) into build-fuzz/ and runs them.
#   scripts/fuzz.sh [SECONDS]   every target for SECONDS (default 600), all at once
#   scripts/fuzz.sh --ci        every target for 20 s (what CI runs)
#   scripts/fuzz.sh --build     build only
# Seeds: fuzz/corpus/<target>/ (committed); new inputs: build-fuzz/corpus/<target>/; findings
# (crash-*, timeout-*, oom-*, leak-*): build-fuzz/findings/<target>/. Exit status 1 on any finding.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
seconds=600
build_only=0
case "${1:-}" in
  --ci) seconds=20 ;;
  --build) build_only=1 ;;
  '') ;;
  *) seconds="$1" ;;
esac

bash scripts/install.sh build fuzz
bash scripts/configure.sh fuzz
cmake --build build-fuzz --target fuzz_all -j"$(nproc)" >build-fuzz/build.log 2>&1 ||
  { tail -40 build-fuzz/build.log >&2; exit 1; }
[ "$build_only" -eq 1 ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
targets=()
for exe in build-fuzz/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t" build-fuzz/logs
  seeds="fuzz/corpus/$t"
  [ -d "$seeds" ] || seeds=""
  extra=()
  case "$t" in
    rom_entry|image_info) extra+=(-max_len=2048) ;;
    png) extra+=(-max_len=16384) ;;
  esac
  # A target dies at its first finding; the others go on.
  "build-fuzz/fuzz/fuzz_$t" "build-fuzz/corpus/$t" $seeds -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t/" "${extra[@]}" \
    >"build-fuzz/logs/$t.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

found=0
failed=0
printf '%-12s %12s %10s %8s\n' target executions corpus findings
for t in "${targets[@]}"; do
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "build-fuzz/logs/$t.log" | tail -1 | awk '{print $2}')
  corpus=$(find "build-fuzz/corpus/$t" -type f | wc -l)
  findings=$(find "build-fuzz/findings/$t" -type f | wc -l)
  printf '%-12s %12s %10s %8s\n' "$t" "${execs:-?}" "$corpus" "$findings"
  if [ "$findings" -gt 0 ] || [ -z "$execs" ]; then
    found=1
    failed=$((failed + 1))
    echo "fuzz: $t: see build-fuzz/logs/$t.log" >&2
    grep -m3 -E 'ERROR|invariant|runtime error' "build-fuzz/logs/$t.log" >&2 || true
  fi
done
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
exit "$found"
