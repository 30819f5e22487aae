#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, each on a scratch copy of
# its seed corpus, and prints how many inputs it tried.
# usage: run_all.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
for fuzzer in "$build"/fuzz/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  seeds=("$here/corpus/${name%%_*}")
  # The contract tests' game-style save seeds the snapshot reader too; only
  # the first folder (the scratch one) is written to.
  if [ "${name%%_*}" = contract ]; then seeds+=("$here/../tests/contract/testdata"); fi
  work=$(mktemp -d)
  echo "== $name for ${seconds}s"
  status=0
  "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}" > "$work.log" 2>&1 || status=$?
  grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" "$work.log" || true
  [ "$status" -eq 0 ] || tail -n 40 "$work.log"
  rm -rf "$work" "$work.log"
  [ "$status" -eq 0 ] || { echo "$name found a failing input"; exit 1; }
done
