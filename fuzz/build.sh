#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang (libFuzzer + ASan + UBSan) into
# <outdir>/<target>. Not part of the default build: the product's sources (platform/,
# lucidra/, net/, app/ without main.cpp) are compiled here with coverage instrumentation into one
# archive, and each target links what it needs from it. Objects are rebuilt when their
# source or any header is newer; ccache is used when present.
# Usage: fuzz/build.sh <outdir> [target...]   (default: all targets)
set -euo pipefail
out="${1:?usage: fuzz/build.sh <outdir> [target...]}"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$out/obj"
cxx=("${CXX_FUZZ:-clang++}")
command -v ccache > /dev/null && cxx=(ccache "${cxx[@]}")
common=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined -I "$root")
# The library is instrumented without libFuzzer's main; only the targets get it.
lib_flags=("${common[@]}" -fsanitize=fuzzer-no-link,address,undefined)
target_flags=("${common[@]}" -fsanitize=fuzzer,address,undefined)
libs=($(pkg-config --libs icu-uc icu-i18n re2 libcurl libpsl zlib))

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# The newest header decides whether an object is stale (headers are shared widely).
newest_header="$(find "$root/platform" "$root/lucidra" "$root/net" "$root/app" "$root/fuzz" \
  \( -name '*.h' -o -name '*.inc' \) -printf '%T@ %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)"

pids=()
compile() {  # <src> <obj> <flags...>
  local src="$1" obj="$2"
  shift 2
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ "$newest_header" -nt "$obj" ]; then
    rm -f "$obj"
    "${cxx[@]}" "$@" -c "$src" -o "$obj" &
    pids+=($!)
    # Two compilers at a time at most: the machine is shared.
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
  return 0
}

lib_objs=()
while IFS= read -r src; do
  rel="${src#"$root"/}"
  obj="$out/obj/${rel//\//_}.o"
  compile "$src" "$obj" "${lib_flags[@]}"
  lib_objs+=("$obj")
done < <(find "$root/platform" "$root/net" "$root/app" "$root/lucidra" -name '*.cpp' ! -path "$root/app/main.cpp" \
           ! -path "$root/lucidra/api/*")  # the public wrapper: no target calls it
for t in "${targets[@]}"; do
  compile "$root/fuzz/$t.cpp" "$out/obj/fuzz_$t.o" "${target_flags[@]}"
done
for pid in "${pids[@]}"; do wait "$pid"; done

archive="$out/libqae_fuzz.a"
stale=0
[ -f "$archive" ] || stale=1
for obj in "${lib_objs[@]}"; do [ "$obj" -nt "$archive" ] && stale=1; done
if [ "$stale" = 1 ]; then
  rm -f "$archive"
  ar rcs "$archive" "${lib_objs[@]}"
fi

for t in "${targets[@]}"; do
  if [ ! -f "$out/$t" ] || [ "$archive" -nt "$out/$t" ] || [ "$out/obj/fuzz_$t.o" -nt "$out/$t" ]; then
    clang++ "${target_flags[@]}" "$out/obj/fuzz_$t.o" "$archive" "${libs[@]}" -o "$out/$t"
  fi
  echo "$out/$t"
done
