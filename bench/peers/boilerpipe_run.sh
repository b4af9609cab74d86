#!/usr/bin/env bash
# Runs boilerpipe's ArticleExtractor (the benchmark peer) on one saved page, or in batch.
#   bench/peers/boilerpipe_run.sh <page.html>
#   bench/peers/boilerpipe_run.sh [--threads T] --batch <runs> <page.html>...
# Benchmark only, never a dependency of the program. The peer comes from Debian:
#   apt-get install --no-install-recommends libboilerpipe-java default-jre-headless
# (javac from any JDK compiles the small main class into $PEERS_DIR/classes once).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
classes="${PEERS_DIR:-/tmp/peers}/classes"
cp="/usr/share/java/boilerpipe.jar:/usr/share/java/nekohtml.jar:/usr/share/java/xercesImpl.jar"
if [[ ! -f "$classes/BoilerpipeRun.class" || "$here/BoilerpipeRun.java" -nt "$classes/BoilerpipeRun.class" ]]; then
  mkdir -p "$classes"
  javac -cp "$cp" -d "$classes" "$here/BoilerpipeRun.java"
fi
exec java -cp "$classes:$cp" BoilerpipeRun "$@"
