#!/usr/bin/env bash
# Whole-run corpus benchmark: one process per page, the way a caller uses the program.
#
#   bench/run_corpus.sh [options] <build-dir>
#     --runs N        runs per page; a page's time is the median of its runs (default 3)
#     --subset N      only the first N pages in name order (default: all 170)
#     --out DIR       keep each page's standard output and exit status in DIR/<page>.out/.rc
#                     (for byte-for-byte comparisons of two builds)
#     --cmd 'ARGV'    time another command instead of the program: ARGV is split like a shell
#                     line; {url} is replaced by https://<site>/ and {file} by the raw page
#                     path, and the page's raw HTML arrives on standard input (the peers'
#                     runners in bench/peers/ are used this way)
#
# For the program, each page's HTML is supplied as the configuration {"html": "..."} on
# standard input with https://<site>/ as URL. The JSON is prepared once, before timing, in
# a scratch folder; a run's time is wall time from spawn to exit (posix_spawn + wait4),
# which also gives its peak resident memory.
#
# Report (wall time; the median CPU time, user + system, beside it, since a loaded machine
# stretches wall time): median, 90th percentile and total of the per-page times, the median of the pages
# of 150-250 KB ("typical 200 KB page"), peak RSS of the typical pages (median) and of the
# largest page.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="${QAE_CORPUS_DIR:-$repo/../shared/corpus/pages}"
runs=3 subset=0 out="" cmd=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --subset) subset="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --cmd) cmd="$2"; shift 2 ;;
    -*) echo "run_corpus: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
build="${1:-}"
if [[ -z "$cmd" && -z "$build" ]]; then
  echo "usage: run_corpus.sh [--runs N] [--subset N] [--out DIR] [--cmd ARGV] <build-dir>" >&2
  exit 2
fi

exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$repo/bench" /usr/bin/python3 - "$pages" "$runs" "$subset" "$out" "$cmd" "$build" <<'PY'
import os, shlex, statistics, sys, tempfile, time
from page_config import config_json

pages_dir, runs, subset, out_dir, cmd, build = sys.argv[1:7]
runs, subset = int(runs), int(subset)
program = os.path.join(build, "quillory-article-extractor") if build else ""


names = sorted(n for n in os.listdir(pages_dir) if n.endswith(".html"))
if subset: names = names[:subset]
scratch = tempfile.mkdtemp(prefix="run_corpus.")
jobs = []  # (name, argv, stdin path, size)
for name in names:
    site = name[:-len(".html")].split("--")[0]
    url = f"https://{site}/"
    raw = os.path.join(pages_dir, name)
    if cmd:
        argv = [a.replace("{url}", url).replace("{file}", raw) for a in shlex.split(cmd)]
        stdin_path = raw
    else:
        argv = [program, url]
        stdin_path = os.path.join(scratch, name + ".json")
        with open(raw, "rb") as f, open(stdin_path, "wb") as g:
            g.write(config_json(f.read()))
    jobs.append((name, argv, stdin_path, os.path.getsize(raw)))
if out_dir: os.makedirs(out_dir, exist_ok=True)

def run_once(argv, stdin_path, stdout_path):
    fin = os.open(stdin_path, os.O_RDONLY)
    fout = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    ferr = os.open(os.devnull, os.O_WRONLY)
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0] if "/" in argv[0] else _which(argv[0]), argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, fin, 0), (os.POSIX_SPAWN_DUP2, fout, 1),
                                       (os.POSIX_SPAWN_DUP2, ferr, 2)])
    _, status, usage = os.wait4(pid, 0)
    took = (time.perf_counter_ns() - start) / 1e6
    for fd in (fin, fout, ferr): os.close(fd)
    cpu = (usage.ru_utime + usage.ru_stime) * 1000.0
    return took, os.waitstatus_to_exitcode(status), usage.ru_maxrss / 1024.0, cpu

def _which(name):
    for d in os.environ.get("PATH", "").split(":"):
        p = os.path.join(d, name)
        if os.access(p, os.X_OK): return p
    raise SystemExit(f"run_corpus: {name} not found")

results = []  # (name, size, median ms, exit status, peak RSS MiB, median CPU ms)
wall_start = time.perf_counter()
for name, argv, stdin_path, size in jobs:
    stdout_path = os.path.join(out_dir, name + ".out") if out_dir else os.devnull
    times, cpus, rss, rc = [], [], 0.0, 0
    for _ in range(runs):
        took, rc, peak, cpu = run_once(argv, stdin_path, stdout_path)
        times.append(took); cpus.append(cpu); rss = max(rss, peak)
    if out_dir:
        with open(os.path.join(out_dir, name + ".rc"), "w") as f: f.write(f"{rc}\n")
    results.append((name, size, statistics.median(times), rc, rss, statistics.median(cpus)))
wall = time.perf_counter() - wall_start
for f in os.listdir(scratch): os.remove(os.path.join(scratch, f))
os.rmdir(scratch)

def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, max(0, round(p / 100 * len(xs) + 0.5) - 1))]

ms = [r[2] for r in results]
typical = [r for r in results if 150_000 <= r[1] <= 250_000]
largest = max(results, key=lambda r: r[1])
failed = sum(1 for r in results if r[3] != 0)
print(f"pages: {len(results)} ({runs} runs each; {failed} exited non-zero)")
print(f"median per page: {statistics.median(ms):.2f} ms (CPU, user + system: {statistics.median([r[5] for r in results]):.2f} ms)")
print(f"90th percentile: {pct(ms, 90):.2f} ms")
print(f"total (sum of per-page medians): {sum(ms) / 1000:.3f} s; wall time of all runs: {wall:.1f} s")
if typical:
    print(f"typical 200 KB page (median of {len(typical)} pages of 150-250 KB): "
          f"{statistics.median([r[2] for r in typical]):.2f} ms (CPU {statistics.median([r[5] for r in typical]):.2f} ms), "
          f"peak RSS {statistics.median([r[4] for r in typical]):.1f} MiB")
print(f"largest page {largest[0]} ({largest[1] / 1e6:.1f} MB): {largest[2]:.1f} ms, peak RSS {largest[4]:.1f} MiB")
slowest = max(results, key=lambda r: r[2])
print(f"slowest page {slowest[0]}: {slowest[2]:.1f} ms")
PY
