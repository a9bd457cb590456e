#!/bin/sh
# fuzz_test.sh <fuzzer> <scratch folder> <runs> <max_len> <corpus folder> <crashes folder>
# Replays every committed input whole (the seed corpus and every crash found so far), then
# fuzzes a bounded number of new inputs from the corpus. A crash leaves its input in the
# scratch folder (crash-<sha1>); copy it into the crashes folder once it is mended.
#
# Memory is bounded as the readers bound it: an input whose parse holds more than a few hundred
# megabytes at once, or asks for a quarter of a gigabyte in one allocation, is a fault (libFuzzer's
# default of 2 GB would let a small file that costs a gigabyte pass). AddressSanitizer keeps only
# 32 MB of freed memory back, so the resident size is the reader's own.
set -e
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"
# A small stack makes a runaway recursion fail on small inputs, so the crash inputs stay small.
ulimit -s 256
fuzzer=$1 scratch=$2 runs=$3 max_len=$4 corpus=$5 crashes=$6
rm -rf "$scratch"
mkdir -p "$scratch/found"
[ -d "$crashes" ] || crashes=  # a target without crashes so far has no folder
limits="-rss_limit_mb=384 -malloc_limit_mb=256"
find "$corpus" $crashes -type f -exec "$fuzzer" $limits -artifact_prefix="$scratch/" {} +
"$fuzzer" $limits -runs="$runs" -max_len="$max_len" -artifact_prefix="$scratch/" "$scratch/found" "$corpus"
