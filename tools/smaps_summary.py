#!/usr/bin/env python3
"""Where a process's resident memory lies, from a /proc/PID/smaps dump (as
CORVANE_BENCH_SMAPS writes it): resident kB per mapping (file, heap, stack,
anonymous) and per kind of page (code, read-only data, writable data),
largest first; with a second dump, the difference per mapping.

    tools/smaps_summary.py DUMP [BASELINE] [--top N]
"""
import argparse
import collections
import os
import re

HEADER = re.compile(r"^[0-9a-f]+-[0-9a-f]+ (\S{4}) \S+ \S+ \d+\s*(.*)$")


def read(path):
    """{(name, kind): {"Rss": kB, "Private_Dirty": kB, ...}} and the status lines."""
    maps = collections.defaultdict(collections.Counter)
    status = {}
    key = None
    with open(path, errors="replace") as f:
        for line in f:
            m = HEADER.match(line)
            if m:
                perms, name = m.group(1), m.group(2).strip()
                if not name:
                    name = "[anonymous]"
                elif name.startswith("/"):
                    name = os.path.basename(name)
                kind = "code" if "x" in perms else "data" if "w" in perms else "read-only"
                if name == "[anonymous]" and "w" not in perms:
                    kind = "guard/other"
                key = (name, kind)
                maps[key]["maps"] += 1
                continue
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[-1] == "kB" and key:
                if parts[0][:-1] in ("Rss", "Pss", "Private_Dirty", "Private_Clean", "Shared_Clean",
                                     "Shared_Dirty", "Anonymous", "Swap"):
                    maps[key][parts[0][:-1]] += int(parts[1])
            elif parts and parts[0] in ("VmHWM:", "VmRSS:", "RssAnon:", "RssFile:", "RssShmem:", "Threads:"):
                status[parts[0][:-1]] = " ".join(parts[1:])
    return maps, status


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("dump")
    ap.add_argument("baseline", nargs="?")
    ap.add_argument("--top", type=int, default=30)
    a = ap.parse_args()
    maps, status = read(a.dump)
    base = read(a.baseline)[0] if a.baseline else {}
    print("  ".join("%s %s" % kv for kv in status.items()))
    total = sum(v["Rss"] for v in maps.values())
    btotal = sum(v["Rss"] for v in base.values()) if base else 0
    print("mapped resident: %d kB%s" % (total, " (baseline %d kB, %+d)" % (btotal, total - btotal) if base else ""))
    by_file = collections.Counter()
    for (name, _), v in maps.items():
        by_file[name] += v["Rss"]
    for (name, _), v in base.items():
        by_file.setdefault(name, 0)
    rows = []
    for name in by_file:
        rss = sum(v["Rss"] for (n, _), v in maps.items() if n == name)
        brss = sum(v["Rss"] for (n, _), v in base.items() if n == name)
        kinds = ", ".join("%s %d" % (k, v["Rss"]) for (n, k), v in sorted(maps.items()) if n == name and v["Rss"])
        rows.append((rss - brss if base else rss, rss, brss, name, kinds))
    rows.sort(key=lambda r: -abs(r[0]))
    for diff, rss, brss, name, kinds in rows[:a.top]:
        if base:
            print("%+8d  %8d %8d  %-40s %s" % (diff, rss, brss, name[:40], kinds))
        else:
            print("%8d  %-40s %s" % (rss, name[:40], kinds))


if __name__ == "__main__":
    main()
