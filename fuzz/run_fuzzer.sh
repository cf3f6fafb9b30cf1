#!/bin/sh
# Usage: run_fuzzer.sh FUZZER SEEDS WORK [LIBFUZZER_OPTION ...]
# Runs FUZZER over its seeds and what it finds from them. New inputs go to
# WORK/corpus, never into SEEDS; an input that breaks the reader is saved in
# WORK/findings, and the run fails.
set -eu
fuzzer="$1" seeds="$2" work="$3"
shift 3
mkdir -p "$work/corpus" "$work/findings"
status=0
"$fuzzer" -artifact_prefix="$work/findings/" -print_final_stats=1 "$@" "$work/corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ]; then
    echo "$(basename "$fuzzer") failed (status $status); the input is in $work/findings:" >&2
    ls -l "$work/findings" >&2
fi
exit "$status"
