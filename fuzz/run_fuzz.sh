#!/usr/bin/env bash
# Runs one libFuzzer target for a while, as the test command does:
#   run_fuzz.sh FUZZER NAME SEEDS OUT SECONDS
# from the seeds in SEEDS and what earlier runs found in OUT/corpus/NAME, where
# new inputs are kept; a failing input goes to OUT/crashes/, the log to
# OUT/NAME.log. Qt deserialises an "@Variant(...)" by allocating whatever size
# it claims and copes when that allocation fails, as it does outside ASan; so
# ASan returns null for it too, and for any single allocation over 256 MB: a
# claim just under the machine's memory would otherwise succeed, fill the
# fuzzer's memory limit and stall it.
set -euo pipefail
fuzzer=$1 name=$2 seeds=$3 out=$4 seconds=$5
mkdir -p "$out/corpus/$name" "$out/crashes"
log=$out/$name.log
if ! ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256 "$fuzzer" \
    -max_total_time="$seconds" -malloc_limit_mb=1000000 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$name-" "$out/corpus/$name" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz_$name failed; the input is in $out/crashes/"
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz_$name: $runs inputs in $seconds s, every invariant held"
