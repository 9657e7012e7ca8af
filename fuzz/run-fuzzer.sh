#!/usr/bin/env bash
# usage: run-fuzzer.sh FUZZER SECONDS CORPUS RUN
# One fuzzer for SECONDS from the corpus kept in the repository (CORPUS: its seeds and what it grew
# in earlier runs) and from what it grew in this build folder before (RUN/grown, where it adds
# what it finds; scripts/fuzz-corpus-merge.sh folds that into CORPUS). A crash or a broken
# invariant fails the run and leaves the input in RUN/, named in the last lines printed. Either
# way it prints one line of figures, also kept in RUN/summary.
set -uo pipefail
fuzzer=$1 seconds=$2 corpus=$3 run=$4
name=$(basename "$fuzzer")
mkdir -p "$run/grown"
rm -f "$run/summary"
log=$run/log
SECONDS=0
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="$run/" "$run/grown" "$corpus" >"$log" 2>&1
status=$?
elapsed=$SECONDS
inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
printf '%s: %s inputs in %d s (%s/s); corpus %d kept + %d grown here\n' "$name" "${inputs:-?}" "$elapsed" \
  "${rate:-?}" "$(find "$corpus" -type f | wc -l)" "$(find "$run/grown" -type f | wc -l)" | tee "$run/summary"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log"
  found=$(sed -n "s/.*Test unit written to //p" "$log" | tail -n 1)
  echo "$name: FAILED (exit $status); the input: ${found:-none written}; the whole log: $log"
  echo "$name: FAILED; the input: ${found:-none written}" >>"$run/summary"
fi
exit "$status"
