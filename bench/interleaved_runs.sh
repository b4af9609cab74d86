#!/usr/bin/env bash
# usage: interleaved_runs.sh [--rounds N] NAME=PROGRAM [NAME=PROGRAM ...]
#
# Two or more builds of the program (or /bin/true as the floor of a process start), one
# process per page, side by side: in every round each typical corpus page (150-250 KB) is
# run by each program in turn, so that a change in the machine's speed during the
# measurement falls on all of them alike. The page is supplied as configuration on
# standard input, as run_corpus.sh does. Prints, per program, the median over the pages
# of each page's median wall time from spawn to exit, and of its user and system CPU time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
pages="$root/../shared/corpus/pages"
rounds=7
if [ "${1:-}" = "--rounds" ]; then rounds="$2"; shift 2; fi
if [ $# -lt 1 ]; then
  echo "usage: interleaved_runs.sh [--rounds N] NAME=PROGRAM [NAME=PROGRAM ...]" >&2
  exit 2
fi

exec env PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$root/bench" /usr/bin/python3 - "$pages" "$rounds" "$@" <<'PY'
import os, statistics, sys, tempfile, time
from page_config import config_json

pages_dir, rounds, variants = sys.argv[1], int(sys.argv[2]), [v.split("=", 1) for v in sys.argv[3:]]


scratch = tempfile.mkdtemp(prefix="interleaved_runs.")
jobs = []  # (url, config path)
for name in sorted(os.listdir(pages_dir)):
    path = os.path.join(pages_dir, name)
    if not name.endswith(".html") or not 150_000 <= os.path.getsize(path) <= 250_000: continue
    config = os.path.join(scratch, name + ".json")
    with open(path, "rb") as f, open(config, "wb") as g: g.write(config_json(f.read()))
    jobs.append((f"https://{name[:-5].split('--')[0]}/", config))

devnull = os.open(os.devnull, os.O_WRONLY)
times = {n: [[] for _ in jobs] for n, _ in variants}  # per page: (wall, user, sys) in ms
for _ in range(rounds):
    for k, (url, config) in enumerate(jobs):
        for name, program in variants:
            fd = os.open(config, os.O_RDONLY)
            start = time.perf_counter()
            pid = os.posix_spawn(program, [program, url], os.environ,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, fd, 0), (os.POSIX_SPAWN_DUP2, devnull, 1),
                                               (os.POSIX_SPAWN_DUP2, devnull, 2)])
            _, _, usage = os.wait4(pid, 0)
            wall = (time.perf_counter() - start) * 1000
            os.close(fd)
            times[name][k].append((wall, usage.ru_utime * 1000, usage.ru_stime * 1000))

print(f"{len(jobs)} typical pages, {rounds} rounds, load {os.getloadavg()[0]:.2f}")
for name, _ in variants:
    med = lambda i: statistics.median(statistics.median(r[i] for r in page) for page in times[name])
    print(f"{name:14s} wall {med(0):6.2f} ms   user {med(1):5.2f} ms   sys {med(2):5.2f} ms")
for f in os.listdir(scratch): os.remove(os.path.join(scratch, f))
os.rmdir(scratch)
PY
