#!/usr/bin/env python3
"""Launch benchmark: starts the stand-in, then runs the application's launch
(corvane_bench_launch) on every Mac profile and the yardstick window
(corvane_bench_bare) several times each as fresh processes, and prints one
table of medians. Not a test: nothing passes or fails here.

    bench/run_bench.py [--build DIR] [--runs N] [--autorun-runs N] [--latency-ms MS]

Run it under an X server (scripts/bench.sh uses xvfb-run).
"""
import argparse
import json
import os
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PROFILES = ["macbookpro-intel-touchbar", "macbookair-m1", "imac-intel", "macmini-intel"]
SERVICE_PREFIXES = ("/update/", "/api/")


class StandIn:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="corvane-bench-")
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "standin", "corvane_standin.py"),
             "--state-dir", self.dir, "--parent-pid", str(os.getpid())],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ready = os.path.join(self.dir, "ready.json")
        deadline = time.time() + 20
        while not os.path.exists(ready):
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("the stand-in did not start")
            time.sleep(0.05)
        with open(ready) as f:
            self.ready = json.load(f)
        self.ctx = ssl.create_default_context(cafile=self.ready["ca"])

    def env(self):
        base = self.ready["base"]
        return {
            "CORVANE_API_BASE": base,
            "CORVANE_LOGGER_URL": base + "logger/api/upload_log",
            "CORVANE_QUARROW_BASE": base + "quarrow",
            "CORVANE_PELMORA_BASE": base + "pelmora",
            "CORVANE_PELMORA_DOCS_BASE": base + "pelmora-docs",
            "CORVANE_PORTAL_BASE": base + "portal/",
            "CORVANE_MODEL_LOOKUP_URL": base + "vendor/sp/product?cc=%1",
            "CORVANE_WARRANTY_URL": base + "vendor/coverage/",
            "CORVANE_OFFICIAL_SITE": base + "site/",
            "CORVANE_EXTRA_CA": self.ready["ca"],
            "CORVANE_ENTRANCE_CODE": self.ready["entrance_code"],
        }

    def call(self, path, body=None):
        req = urllib.request.Request(self.ready["base"] + path.lstrip("/"),
                                     data=None if body is None else json.dumps(body).encode(),
                                     method="GET" if body is None else "POST")
        with urllib.request.urlopen(req, context=self.ctx, timeout=30) as r:
            return json.loads(r.read())

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def run_once(program, args, env, timeout=300):
    """Starts program; returns its KEY value lines and the start time (ns)."""
    t0 = time.time_ns()
    p = subprocess.run([program, *args], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, timeout=timeout, text=True)
    values = {}
    for line in p.stdout.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                values[parts[0]] = float(parts[1])
            except ValueError:
                pass
    if "PAINTED" not in values:
        raise RuntimeError("%s %s: no list painted (exit %d)" % (program, " ".join(args), p.returncode))
    values["LAUNCH_MS"] = (values["PAINTED"] - t0) / 1e6
    values["START"] = t0
    return values


def connections(accepted, records, since_ns, until_ns):
    """TLS connections the program opened from its start to until_ns (all),
    and those of them that carried a request of the maker's service."""
    mine = {c["connection"] for c in accepted if since_ns <= c["time"] * 1e9 <= until_ns}
    service = {r["connection"] for r in records
               if r["time"] * 1e9 <= until_ns and r["path"].startswith(SERVICE_PREFIXES)}
    return len(mine), len(service & mine)


def med(values):
    return statistics.median(values) if values else float("nan")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--autorun-runs", type=int, default=3)
    ap.add_argument("--latency-ms", type=float, default=100)
    ap.add_argument("--profiles", default=",".join(PROFILES))
    a = ap.parse_args()
    launch = os.path.join(a.build, "bench", "corvane_bench_launch")
    temperature = os.path.join(a.build, "bench", "corvane_bench_temperature")
    bare = os.path.join(a.build, "bench", "corvane_bench_bare")
    for prog in (launch, bare):
        if not os.access(prog, os.X_OK):
            sys.exit("%s is missing: build first (scripts/build.sh)" % prog)

    stand = StandIn()
    env = dict(os.environ)
    env.update(stand.env())
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    rows = []
    try:
        bare_runs = [run_once(bare, [], env) for _ in range(a.runs)]
        bare_ms = med([v["LAUNCH_MS"] for v in bare_runs])
        rows.append(("bare window + WebEngine", bare_ms, 1.0, med([v["GAP_LAUNCH"] for v in bare_runs]),
                     None, None, None, med([v["RSS_KB"] for v in bare_runs]) / 1024))
        for profile in a.profiles.split(","):
            args = []
            env["CORVANE_PROFILE"] = profile
            plain = []
            for _ in range(a.runs):
                stand.call("/_standin/reset", {})
                plain.append(run_once(launch, args, env))
            slow, conns = [], []
            for _ in range(a.runs):
                stand.call("/_standin/reset", {})
                stand.call("/_standin/latency", {"seconds": a.latency_ms / 1000})
                v = run_once(launch, args, env)
                slow.append(v)
                conns.append(connections(stand.call("/_standin/connections"), stand.call("/_standin/requests"),
                                         v["START"], v["PAINTED"]))
            stand.call("/_standin/reset", {})
            auto = [run_once(launch, args + ["--autorun"], env) for _ in range(a.autorun_runs)]
            ms = med([v["LAUNCH_MS"] for v in plain])
            rows.append((profile, ms, ms / bare_ms,
                         med([v["GAP_LAUNCH"] for v in plain + auto]),
                         med([v["GAP_AUTORUN"] for v in auto if "GAP_AUTORUN" in v]),
                         med([v["LAUNCH_MS"] for v in slow]),
                         "%d / %d" % (med([c[0] for c in conns]), med([c[1] for c in conns])),
                         med([v["RSS_KB"] for v in plain]) / 1024))
        temperature_runs = []
        for _ in range(a.autorun_runs):
            p = subprocess.run([temperature], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               timeout=120, text=True)
            values = dict((k, float(v)) for k, v in (l.split() for l in p.stdout.splitlines() if len(l.split()) == 2))
            if "GAP_temperature_run" in values:
                temperature_runs.append(values)
    finally:
        stand.stop()

    def f(x, fmt):
        return "–" if x is None else fmt % x

    print("Medians of %d runs (auto-run: %d runs); load average %s" %
          (a.runs, a.autorun_runs, " ".join("%.2f" % x for x in os.getloadavg())))
    print()
    print("| program | launch to painted list (ms) | × bare | longest main-thread gap, launch + login (ms) "
          "| longest gap, auto-run (ms) | launch at %g ms per round trip (ms) "
          "| TLS handshakes at launch: all / maker's service | peak RSS at list (MB) |" % a.latency_ms)
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print("| %s | %s | %s | %s | %s | %s | %s | %s |" % (
            r[0], f(r[1], "%.0f"), f(r[2], "%.2f"), f(r[3], "%.0f"), f(r[4], "%.0f"),
            f(r[5], "%.0f"), r[6] if r[6] else "–", f(r[7], "%.0f")))
    print()
    print("| whole temperature run (%s, real CPU load) | runs | run until verdict (s) | longest main-thread gap (ms) |"
          % env.get("CORVANE_PROFILE", "default profile"))
    print("|---|---:|---:|---:|")
    print("| temperature item | %d | %s | %s |" % (
        len(temperature_runs), f(med([v["TEMPERATURE_RUN_S"] for v in temperature_runs]), "%.1f"),
        f(med([v["GAP_temperature_run"] for v in temperature_runs]), "%.0f")))


if __name__ == "__main__":
    main()
