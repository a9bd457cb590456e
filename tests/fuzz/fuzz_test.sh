#!/bin/sh
# fuzz_test.sh <fuzzer> <scratch folder> <runs> <max_len> <corpus folder> <crashes folder>
# Replays every committed input whole (the seed corpus and every crash found so far), then
# fuzzes a bounded number of new inputs from the corpus. A crash leaves its input in the
# scratch folder (crash-<sha1>); copy it into the crashes folder once it is mended.
set -e
# A small stack makes a runaway recursion fail on small inputs, so the crash inputs stay small.
ulimit -s 256
fuzzer=$1 scratch=$2 runs=$3 max_len=$4 corpus=$5 crashes=$6
rm -rf "$scratch"
mkdir -p "$scratch/found"
[ -d "$crashes" ] || crashes=  # a target without crashes so far has no folder
find "$corpus" $crashes -type f -exec "$fuzzer" -artifact_prefix="$scratch/" {} +
"$fuzzer" -runs="$runs" -max_len="$max_len" -artifact_prefix="$scratch/" "$scratch/found" "$corpus"
