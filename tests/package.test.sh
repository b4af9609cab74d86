#!/usr/bin/env bash
# Installation and the Debian packages, checked the way a user meets them:
#   1. `cmake --install` into a scratch prefix: the program runs, the man page renders,
#      and the library's example (examples/extract_file.cpp), built with
#      `pkg-config --cflags --libs lucidra` against the installed headers and archive,
#      extracts an article.
#   2. `cpack -G DEB`: the two packages' control fields, file lists, copyright files (which
#      must name every library linked into the program statically) and changelogs, and
#      lintian on both.
#   3. Both packages installed with dpkg into a scratch root whose package database is a
#      copy of this machine's (so their Depends are checked against what is really
#      installed here, and nothing is installed into the system): the program run from
#      there on the bundled sample, the library's example built against the installed files
#      only, and both packages removed again without a trace.
# Usage: bash tests/package.test.sh <build-dir>   (from the source root)
set -euo pipefail

build="$(cd "${1:?usage: package.test.sh <build-dir>}" && pwd)"
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if grep -q '^QAE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "package: skipped in a sanitizer build (packaging is checked in the release build)"
  exit 0
fi
for tool in pkg-config dpkg dpkg-deb cpack g++ lintian readelf; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps)"; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qae-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

name=quillory-article-extractor
dev=liblucidra-dev
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
multiarch="$(gcc -print-multiarch)"
libdir="lib/$multiarch"

# An article long enough to be taken on the first pass, beside navigation that must go.
paragraph='<p>The old footbridge over the river had been closed for two winters, and the town council finally agreed to rebuild it in timber, the way it was first made, after a long debate about steel, cost and the look of the valley.</p>'
page="<html><head><title>Footbridge</title></head><body><nav><a href=\"/\">Home</a> <a href=\"/news\">News</a></nav><article>$paragraph$paragraph$paragraph</article><footer>Copyright</footer></body></html>"

# The library's example program, built only from an installed tree: $1 is the pkg-config
# search path, $2 the output. It is copied out first, so the source root is not reachable.
printf '%s' "$page" >"$scratch/page.html"
cp "$src/examples/extract_file.cpp" "$scratch/"
build_and_run_example() {
  local pc_path="$1" out="$2" flags
  flags="$(PKG_CONFIG_PATH="$pc_path" pkg-config --cflags --libs lucidra)" || fail "pkg-config lucidra ($pc_path)"
  echo "$flags" >"$scratch/example.flags"
  # shellcheck disable=SC2086
  (cd "$scratch" && g++ -std=c++20 -o "$out" extract_file.cpp $flags) 2>"$scratch/example.err" ||
    { cat "$scratch/example.err"; fail "examples/extract_file.cpp does not build with: $flags"; }
  "$out" -t "$scratch/page.html" https://example.org/news/footbridge >"$out.txt" || fail "extract_file exited with $?"
  grep -q '^The old footbridge.*rebuild it in timber' "$out.txt" || fail "extract_file: no article text: $(head -c 300 "$out.txt")"
  ! grep -q -e 'Copyright' -e 'Home' "$out.txt" || fail "extract_file: page furniture in the article"
  # A page without an article: the example's own exit status, the engine's message.
  local status=0
  "$out" "$scratch/empty.html" https://example.org/ 2>"$scratch/example.err" >/dev/null || status=$?
  [ "$status" = 2 ] || fail "extract_file on a page without an article exited with $status"
  grep -qx 'no article in "Empty": rendering article: the Node field is nil' "$scratch/example.err" ||
    fail "extract_file: no-article message: $(cat "$scratch/example.err")"
}
printf '<html><head><title>Empty</title></head><body></body></html>' >"$scratch/empty.html"

# ---- 1. cmake --install ------------------------------------------------------------------
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; fail "cmake --install"; }

for f in bin/$name share/man/man1/$name.1 bin/lucidra share/man/man1/lucidra.1 $libdir/liblucidra.a $libdir/pkgconfig/lucidra.pc \
         include/lucidra/lucidra.h include/lucidra/version.h \
         share/doc/$name/copyright share/doc/$dev/copyright share/doc/$name/changelog; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done

# The installed program runs on its own: -h prints the usage and exits with 0.
"$prefix/bin/$name" -h 2>"$scratch/usage" || fail "$name -h exited with $?"
grep -q "^Usage of $name:" "$scratch/usage" || fail "-h printed no usage: $(cat "$scratch/usage")"

# The man page: every section a reader looks for, and a clean rendering.
page_src="$prefix/share/man/man1/$name.1"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONFIGURATION OUTPUT "EXIT STATUS" \
               ENVIRONMENT LIMITS EXAMPLES COPYRIGHT; do
  grep -q "^\.SH \"\?$section\"\?\$" "$page_src" || fail "man page lacks the section $section"
done
if command -v groff >/dev/null; then
  # -ww: every warning, on standard error; -P-cbou: plain characters, no overstriking.
  groff -man -ww -Tutf8 -P-cbou "$page_src" >"$scratch/man.txt" 2>"$scratch/man.err" || fail "groff failed"
  [ ! -s "$scratch/man.err" ] || fail "man page warnings: $(cat "$scratch/man.err")"
  for word in HTTPS_PROXY SSL_CERT_FILE 16777216 "25 seconds" "$name $version" "MIT licence" /dev/null; do
    grep -q -- "$word" "$scratch/man.txt" || fail "rendered man page lacks \"$word\""
  done
fi
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$page_src" >/dev/null 2>&1 || fail "man -l cannot show the page"
fi

# Only the public headers: nothing else under include/, nothing of the engine's own.
extra="$(cd "$prefix/include" && find . -type f | grep -v '^\./lucidra/[a-z_]*\.h$' || true)"
[ -z "$extra" ] || fail "installed beside the public headers: $extra"
# The public headers stand alone: with only the installed include folder on the path they
# reach no RE2, ICU or engine header (-M lists every header a compilation reads).
g++ -std=c++20 -M -I"$prefix/include" "$scratch/extract_file.cpp" >"$scratch/deps" ||
  fail "the public headers do not compile on their own"
! grep -E -e '/(re2|unicode)/' -e '/include/platform/' "$scratch/deps" ||
  fail "the public headers reach RE2, ICU or engine headers"
grep -q "LUCIDRA_VERSION_STRING \"$version\"" "$prefix/include/lucidra/version.h" ||
  fail "version.h does not carry $version"

PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --modversion lucidra >"$scratch/pcversion"
[ "$(cat "$scratch/pcversion")" = "$version" ] || fail "lucidra.pc version is not $version"
build_and_run_example "$prefix/$libdir/pkgconfig" "$scratch/example-prefix"

# ---- 2. the Debian packages --------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
deb="$scratch/cpack/${name}_${version}_amd64.deb"
devdeb="$scratch/cpack/${dev}_${version}_amd64.deb"
for f in "$deb" "$devdeb"; do
  [ -f "$f" ] || fail "no package $(basename "$f"): $(ls "$scratch/cpack")"
done
[ "$(ls "$scratch/cpack"/*.deb | wc -l)" = 2 ] || fail "cpack made other packages: $(ls "$scratch/cpack"/*.deb)"

# field <deb> <name>: one control field.
field() { dpkg-deb -f "$1" "$2"; }
for f in "$deb" "$devdeb"; do
  [ "$(field "$f" Version)" = "$version" ] || fail "$(basename "$f"): Version $(field "$f" Version)"
  [ "$(field "$f" Architecture)" = amd64 ] || fail "$(basename "$f"): Architecture $(field "$f" Architecture)"
  for must in Maintainer Section Description; do
    [ -n "$(field "$f" $must)" ] || fail "$(basename "$f"): no $must"
  done
done
[ "$(field "$deb" Package)" = "$name" ] || fail "Package: $(field "$deb" Package)"
[ "$(field "$devdeb" Package)" = "$dev" ] || fail "Package: $(field "$devdeb" Package)"

# The program's Depends: the package of every shared library it is linked with (found by
# dpkg-shlibdeps), and libcurl4, which the program loads itself on its first request.
depends="$(field "$deb" Depends)"
[[ "$depends" == *libcurl4* ]] || fail "Depends lacks libcurl4: $depends"
needed="$(readelf -d "$build/$name" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')"
for so in $needed; do
  pkg="$(dpkg -S "*/$multiarch/$so" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$pkg" ] || fail "no installed package has $so"
  [[ "$depends" == *"$pkg"* ]] || fail "Depends lacks $pkg (for $so): $depends"
done
# The library's Depends: the package holding the .pc file of every module lucidra.pc
# requires, so that `pkg-config --libs lucidra` works once liblucidra-dev is installed.
devdepends="$(field "$devdeb" Depends)"
for module in $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --print-requires lucidra | awk '{print $1}'); do
  pc="$(pkg-config --variable=pcfiledir "$module")/$module.pc"
  pkg="$(dpkg -S "$(realpath "$pc")" 2>/dev/null | head -n 1 | cut -d: -f1)"
  [ -n "$pkg" ] || fail "no installed package has $pc"
  [[ "$devdepends" == *"$pkg"* ]] || fail "$dev Depends lacks $pkg (for $module.pc): $devdepends"
done

# Each package holds its own files and nothing of the other's, or of the build machine.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort >"$scratch/files.program"
dpkg-deb -c "$devdeb" | awk '$1 !~ /^d/ {print $6}' | sort >"$scratch/files.dev"
printf '%s\n' ./usr/bin/$name ./usr/share/doc/$name/changelog.gz ./usr/share/doc/$name/copyright \
  ./usr/share/man/man1/$name.1.gz ./usr/bin/lucidra ./usr/share/man/man1/lucidra.1.gz | sort >"$scratch/want.program"
diff -u "$scratch/want.program" "$scratch/files.program" || fail "the program package holds other files"
for f in ./usr/$libdir/liblucidra.a ./usr/$libdir/pkgconfig/lucidra.pc ./usr/include/lucidra/lucidra.h \
         ./usr/share/doc/$dev/copyright ./usr/share/doc/$dev/changelog.gz; do
  grep -qxF "$f" "$scratch/files.dev" || fail "$dev lacks $f"
done
# Headers only under include/lucidra/, where no other package's can clash.
! grep -v -e '^\./usr/include/lucidra/[^/]*\.h$' -e "^\./usr/$libdir/" -e "^\./usr/share/doc/$dev/" "$scratch/files.dev" ||
  fail "$dev holds files outside its folders"
! grep -q -e "$build" -e "$scratch" "$scratch/files.program" "$scratch/files.dev" || fail "package holds build paths"

for f in "$deb" "$devdeb"; do
  pkg="$(field "$f" Package)"
  x="$scratch/x-$pkg"
  dpkg-deb -x "$f" "$x"
  copyright="$x/usr/share/doc/$pkg/copyright"
  # DEP-5, with the project's own terms first.
  head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$pkg: copyright is not in the machine-readable format"
  grep -qx 'Copyright: 2026 the quillory-article-extractor authors' "$copyright" || fail "$pkg: copyright lacks the project"
  grep -qx 'License: Expat' "$copyright" || fail "$pkg: copyright lacks the MIT (Expat) licence"
  # Every License named in a Files paragraph has its text in a stand-alone paragraph.
  for lic in $(sed -n 's/^License: \(.*\)$/\1/p' "$copyright" | sort -u | tr ' ' '_'); do
    lic="${lic//_/ }"
    awk -v lic="$lic" 'BEGIN{RS=""} index($0, "License: " lic "\n ") == 1' "$copyright" | grep -q . ||
      fail "$pkg: no text for the licence \"$lic\""
  done
  # The changelog: gzipped without a time stamp, its newest entry this version.
  changelog="$x/usr/share/doc/$pkg/changelog.gz"
  zcat "$changelog" | head -n 1 | grep -q "^quillory-article-extractor ($version) " ||
    fail "$pkg: the changelog's newest entry is not $version: $(zcat "$changelog" | head -n 1)"
done
# What is linked into the program statically must be in its copyright: a library the
# program does not load as a shared one is in the binary.
program_copyright="$scratch/x-$name/usr/share/doc/$name/copyright"
for lib in "icuuc:ICU" "re2:RE2" "stdc++:libstdc++" "z:zlib"; do
  so="lib${lib%%:*}.so"
  if ! grep -q "^$so" <<<"$needed"; then
    grep -q "${lib#*:}" "$program_copyright" || fail "$so is linked statically, but the copyright does not name ${lib#*:}"
  fi
done
zcat "$scratch/x-$name/usr/share/man/man1/$name.1.gz" | grep -q '^\.SH NAME' || fail "packaged man page unreadable"
grep -qx 'prefix=/usr' "$scratch/x-$dev/usr/$libdir/pkgconfig/lucidra.pc" || fail "packaged lucidra.pc is not for /usr"

# lintian: no errors, and only the warnings that packaging/NOTES.md gives a reason for
# (each as "`tag`" in its lintian section).
for f in "$deb" "$devdeb"; do
  # Exit status 1 only says that tags were found; 2 and above: lintian itself failed.
  status=0
  lintian --tag-display-limit 0 "$f" >"$scratch/lintian.txt" 2>&1 || status=$?
  [ "$status" -le 1 ] || { cat "$scratch/lintian.txt"; fail "lintian could not check $(basename "$f") (status $status)"; }
  ! grep -q '^E: ' "$scratch/lintian.txt" || { cat "$scratch/lintian.txt"; fail "lintian errors in $(basename "$f")"; }
  while read -r tag; do
    grep -qF "\`$tag\`" "$src/packaging/NOTES.md" ||
      { cat "$scratch/lintian.txt"; fail "lintian warning $tag in $(basename "$f") has no reason in packaging/NOTES.md"; }
  done < <(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' "$scratch/lintian.txt" | sort -u)
done

# ---- 3. installed into a scratch root ----------------------------------------------------
# dpkg --root installs for real (its own package database, Depends checked, files
# recorded, removal) into a folder. The database starts as a copy of this machine's, so
# the Depends are met exactly when the packages they name are installed here; the root
# holds only our files, and programs there run with this machine's shared libraries.
root="$scratch/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
cp /var/lib/dpkg/status "$admin/status"
touch "$admin/available"
in_root=(dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null)
"${in_root[@]}" -i "$deb" "$devdeb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i into the scratch root"; }
for pkg in "$name" "$dev"; do
  [ "$(dpkg-query --admindir="$admin" -W -f='${Status}' "$pkg")" = "install ok installed" ] ||
    fail "$pkg is not installed in the scratch root"
done

# The installed program on the bundled sample: the article as HTML, then as text.
"$root/usr/bin/$name" https://example.org/sample <"$src/samples/sample.json" >"$scratch/sample.html" 2>"$scratch/sample.err" ||
  fail "installed program on the sample exited with $?: $(cat "$scratch/sample.err")"
[ ! -s "$scratch/sample.err" ] || fail "installed program wrote to standard error: $(cat "$scratch/sample.err")"
grep -q 'id="lucidra-page-1"' "$scratch/sample.html" || fail "no article element: $(head -c 300 "$scratch/sample.html")"
"$root/usr/bin/$name" -t https://example.org/sample <"$src/samples/sample.json" >"$scratch/sample.txt" ||
  fail "installed program, plain text: exited with $?"
grep -q 'timber' "$scratch/sample.txt" || fail "installed program: the sample's article is missing: $(head -c 300 "$scratch/sample.txt")"

# The library's example against the installed files: the root's .pc file, with the root as
# pkg-config's sysroot, so that its /usr paths lead into the root (system folders kept in
# the flags, or -I<root>/usr/include would be dropped as /usr/include).
PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_ALLOW_SYSTEM_CFLAGS=1 PKG_CONFIG_ALLOW_SYSTEM_LIBS=1 \
  build_and_run_example "$root/usr/$libdir/pkgconfig" "$scratch/example-root"
grep -q -- "-I$root/usr/include" "$scratch/example.flags" || fail "the example was not built from the root: $(cat "$scratch/example.flags")"

# Removal takes every file of both packages away.
"${in_root[@]}" --purge "$dev" "$name" >"$scratch/dpkg-remove.log" 2>&1 || { cat "$scratch/dpkg-remove.log"; fail "dpkg --purge"; }
left="$(find "$root" -type f ! -path "$admin/*" | head)"
[ -z "$left" ] || fail "files left after removal: $left"

echo "package: install tree, library example, $(basename "$deb") ($(stat -c %s "$deb") bytes) and" \
     "$(basename "$devdeb") ($(stat -c %s "$devdeb") bytes): lintian clean, installed, run and removed OK"
