#!/usr/bin/env bash
# Installation and the Debian package, checked the way a user meets them:
#   1. `cmake --install` into a scratch prefix: the program runs, the man page renders,
#      and the library's example, built with `pkg-config --cflags --libs lucidra` against
#      the installed headers and archive, extracts an article.
#   2. `cpack -G DEB`: the package's control fields and file list, then the package
#      unpacked into a scratch root (dpkg -x, nothing installed into the system) and its
#      program run on supplied HTML.
# Usage: bash tests/package.test.sh <build-dir>   (from the source root)
set -euo pipefail

build="$(cd "${1:?usage: package.test.sh <build-dir>}" && pwd)"
if grep -q '^QAE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "package: skipped in a sanitizer build (packaging is checked in the release build)"
  exit 0
fi
for tool in pkg-config dpkg-deb cpack g++; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps)"; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qae-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

name=quillory-article-extractor
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

# An article long enough to be taken on the first pass, beside navigation that must go.
paragraph='<p>The old footbridge over the river had been closed for two winters, and the town council finally agreed to rebuild it in timber, the way it was first made, after a long debate about steel, cost and the look of the valley.</p>'
page="<html><head><title>Footbridge</title></head><body><nav><a href=\"/\">Home</a> <a href=\"/news\">News</a></nav><article>$paragraph$paragraph$paragraph</article><footer>Copyright</footer></body></html>"

# ---- 1. cmake --install ------------------------------------------------------------------
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }

for f in bin/$name share/man/man1/$name.1 bin/lucidra share/man/man1/lucidra.1 lib/liblucidra.a lib/pkgconfig/lucidra.pc \
         include/lucidra/lucidra.h include/lucidra/version.h; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Only the public headers: nothing else under include/, nothing of the engine's own.
extra="$(cd "$prefix/include" && find . -type f | grep -v '^\./lucidra/[a-z_]*\.h$' || true)"
[ -z "$extra" ] || fail "installed beside the public headers: $extra"

# The installed program runs on its own: -h prints the usage and exits with 0.
"$prefix/bin/$name" -h 2>"$scratch/usage" || fail "$name -h exited with $?"
grep -q "^Usage of $name:" "$scratch/usage" || fail "-h printed no usage: $(cat "$scratch/usage")"

# The man page: every section a reader looks for, and a clean rendering.
page_src="$prefix/share/man/man1/$name.1"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONFIGURATION OUTPUT "EXIT STATUS" \
               ENVIRONMENT LIMITS EXAMPLES; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page_src" || fail "man page lacks the section $section"
done
if command -v groff >/dev/null; then
  # -ww: every warning, on standard error; -P-cbou: plain characters, no overstriking.
  groff -man -ww -Tutf8 -P-cbou "$page_src" >"$scratch/man.txt" 2>"$scratch/man.err" || fail "groff failed"
  [ ! -s "$scratch/man.err" ] || fail "man page warnings: $(cat "$scratch/man.err")"
  for word in HTTPS_PROXY SSL_CERT_FILE 16777216 "25 seconds" "$name $version"; do
    grep -q -- "$word" "$scratch/man.txt" || fail "rendered man page lacks \"$word\""
  done
fi
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$page_src" >/dev/null 2>&1 || fail "man -l cannot show the page"
fi

# The library: the example program built only from the installed tree.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion lucidra)" = "$version" ] || fail "lucidra.pc version is not $version"
pkg-config --cflags lucidra | grep -q -- "-I$prefix/include" || fail "lucidra.pc cflags: $(pkg-config --cflags lucidra)"
cp examples/extract_file.cpp "$scratch/"
# The public headers stand alone: with only the installed include folder on the path they
# reach no RE2, ICU or engine header (-M lists every header a compilation reads).
g++ -std=c++20 -M -I"$prefix/include" "$scratch/extract_file.cpp" >"$scratch/deps" ||
  fail "the public headers do not compile on their own"
! grep -E -e '/(re2|unicode)/' -e '/include/platform/' "$scratch/deps" ||
  fail "the public headers reach RE2, ICU or engine headers"
grep -q "LUCIDRA_VERSION_STRING \"$version\"" "$prefix/include/lucidra/version.h" ||
  fail "version.h does not carry $version"
# The source root must not be reachable: only the installed headers may serve.
(cd "$scratch" && g++ -std=c++20 -o extract_file extract_file.cpp $(pkg-config --cflags --libs lucidra)) \
  2>"$scratch/client.err" || { cat "$scratch/client.err"; fail "the example does not build"; }
printf '%s' "$page" >"$scratch/page.html"
"$scratch/extract_file" -t "$scratch/page.html" https://example.org/news/footbridge >"$scratch/client.out" ||
  fail "the example exited with $?"
grep -q '^The old footbridge.*rebuild it in timber' "$scratch/client.out" || fail "example: no article text: $(cat "$scratch/client.out")"
! grep -q 'Copyright' "$scratch/client.out" || fail "example: the footer stayed in the article"
# A page without an article: the example's own exit status, the engine's message.
printf '<html><head><title>Empty</title></head><body></body></html>' >"$scratch/empty.html"
set +e
"$scratch/extract_file" "$scratch/empty.html" https://example.org/ 2>"$scratch/client.err" >/dev/null
status=$?
set -e
[ "$status" = 2 ] || fail "example on a page without an article exited with $status"
grep -qx 'no article in "Empty": rendering article: the Node field is nil' "$scratch/client.err" ||
  fail "example: no-article message: $(cat "$scratch/client.err")"

# ---- 2. the Debian package ---------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb="$scratch/cpack/${name}_${version}_amd64.deb"
[ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$scratch/cpack")"

dpkg-deb -I "$deb" >"$scratch/control"
field() { sed -n "s/^ $1: //p" "$scratch/control"; }
[ "$(field Package)" = "$name" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Section)" ] || fail "no Section"
depends="$(field Depends)"
# The package of every shared library the program is linked with (found by dpkg-shlibdeps;
# ICU, RE2 and the C++ runtime may be linked in statically), and libcurl4, which the
# program loads itself on its first request.
[[ "$depends" == *libcurl4* ]] || fail "Depends lacks libcurl4: $depends"
multiarch="$(gcc -print-multiarch)"
for so in $(readelf -d "$build/$name" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  pkg="$(dpkg -S "*/$multiarch/$so" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$pkg" ] || fail "no installed package has $so"
  [[ "$depends" == *"$pkg"* ]] || fail "Depends lacks $pkg (for $so): $depends"
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$scratch/files"
for f in ./usr/bin/$name ./usr/share/man/man1/$name.1.gz ./usr/bin/lucidra ./usr/share/man/man1/lucidra.1.gz \
         ./usr/lib/liblucidra.a \
         ./usr/lib/pkgconfig/lucidra.pc ./usr/include/lucidra/lucidra.h; do
  grep -qxF "$f" "$scratch/files" || fail "package lacks $f"
done
# Nothing of the build machine may leak into the package.
! grep -q -e "$build" -e "$scratch" "$scratch/files" || fail "package holds build paths"

root="$scratch/root"
dpkg -x "$deb" "$root"
grep -qx 'prefix=/usr' "$root/usr/lib/pkgconfig/lucidra.pc" || fail "packaged lucidra.pc is not for /usr"
zcat "$root/usr/share/man/man1/$name.1.gz" | grep -q '^\.SH NAME' || fail "packaged man page unreadable"

# The packaged program on a supplied page: the article as HTML, the furniture gone.
json_page="$(printf '%s' "$page" | sed 's/"/\\"/g')"
printf '{"html": "%s"}' "$json_page" >"$scratch/config.json"
"$root/usr/bin/$name" https://example.org/ <"$scratch/config.json" >"$scratch/article.html" 2>"$scratch/article.err" ||
  fail "packaged program exited with $?: $(cat "$scratch/article.err")"
[ ! -s "$scratch/article.err" ] || fail "packaged program wrote to standard error: $(cat "$scratch/article.err")"
grep -q 'id="lucidra-page-1"' "$scratch/article.html" || fail "no article element: $(head -c 300 "$scratch/article.html")"
grep -q 'rebuild it in timber' "$scratch/article.html" || fail "article text missing"
! grep -q -e '<nav' -e 'Copyright' "$scratch/article.html" || fail "page furniture in the article"
"$root/usr/bin/$name" -t https://example.org/ <"$scratch/config.json" | grep -q '^The old footbridge' ||
  fail "packaged program: plain text output"

echo "package: install tree, library client, and $(basename "$deb") ($(stat -c %s "$deb") bytes) OK"
