#!/usr/bin/env bash
# Builds the HTML fuzz target with clang (libFuzzer + ASan + UBSan) into <outdir>/html_fuzz.
# Not part of the default build: it compiles the HTML layer's sources directly.
set -euo pipefail
out="${1:?usage: fuzz/build.sh <outdir>}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$out"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I "$root")
objs=()
pids=()
for src in "$root"/platform/html/*.cpp "$root/fuzz/html_fuzz.cpp"; do
  obj="$out/$(basename "$src" .cpp).o"
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find "$root/platform/html" "$root/platform/base" -name '*.h' -newer "$obj" -print -quit)" ]; then
    compile=("${flags[@]}")
    # Only the target itself gets libFuzzer's main; the library is instrumented without it.
    [ "$src" != "$root/fuzz/html_fuzz.cpp" ] && compile=(-std=c++20 -O1 -g -fno-omit-frame-pointer
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -I "$root")
    rm -f "$obj"
    "$cxx" "${compile[@]}" -c "$src" -o "$obj" &
    pids+=($!)
    # Two compilers at a time at most.
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
  objs+=("$obj")
done
for pid in "${pids[@]}"; do wait "$pid"; done
"$cxx" "${flags[@]}" "${objs[@]}" -o "$out/html_fuzz"
echo "$out/html_fuzz"
