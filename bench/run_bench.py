#!/usr/bin/env python3
"""Launch benchmark: starts the stand-in, then for every Mac profile runs
rounds of the yardsticks (a bare list window, the same linked with the web
engine, a bare web view window drawn in software as the application draws its
pages, which is the yardstick of the web page's ratios and goals, and the same
drawn through GL; each filling the screen as the application's window does,
the GL one once more at 1280 x 800) and the application's launch
(corvane_bench_launch) as fresh processes, then the temperature item inside
the main window after a web page; prints one table per profile with median,
range and load average per figure. Not a test: nothing passes or fails here.

    bench/run_bench.py [--build DIR] [--runs N] [--autorun-runs N] [--latency-ms MS]
                       [--profiles a,b] [--temperature-profile P]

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


def run_once(program, args, env, timeout=300, need="PAINTED"):
    """Starts program; returns its KEY value lines, the start time (ns) and
    the 1-minute load average when it ended."""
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
    if need not in values:
        raise RuntimeError("%s %s: no %s line (exit %d)" % (program, " ".join(args), need, p.returncode))
    if "PAINTED" in values:
        values["LAUNCH_MS"] = (values["PAINTED"] - t0) / 1e6
    if "PARTNER_PAINTED" in values:
        values["PARTNER_MS"] = (values["PARTNER_PAINTED"] - t0) / 1e6
    for key, name in (("LOADED", "LOADED_MS"), ("PARTNER_LOADED", "PARTNER_LOADED_MS")):
        if key in values:
            values[name] = (values[key] - t0) / 1e6
    if "START_CLICK" in values and "PAINTED" in values:
        values["START_TO_LIST_MS"] = (values["PAINTED"] - values["START_CLICK"]) / 1e6
    values["START"] = t0
    values["LOAD"] = os.getloadavg()[0]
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


class Table:
    """One row per figure: median, range, goal and the load average while measured."""

    def __init__(self):
        self.rows = []

    def add(self, name, samples, loads, fmt="%.0f", goal=""):
        samples = [x for x in samples if x is not None]
        if not samples:
            self.rows.append((name, "–", "–", goal, "–"))
            return
        spread = (fmt + "–" + fmt) % (min(samples), max(samples))
        load = "%.2f–%.2f" % (min(loads), max(loads)) if loads else "–"
        self.rows.append((name, fmt % med(samples), spread, goal, load))

    def text(self, title):
        out = [title, "", "| figure | median | range | goal | load average (1 min) |", "|---|---:|---:|---|---|"]
        out += ["| %s | %s | %s | %s | %s |" % r for r in self.rows]
        return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=7, help="rounds per profile")
    ap.add_argument("--autorun-runs", type=int, default=3)
    ap.add_argument("--latency-ms", type=float, default=100)
    ap.add_argument("--profiles", default=",".join(PROFILES))
    ap.add_argument("--temperature-profile", default=PROFILES[0])
    a = ap.parse_args()
    prog = {name: os.path.join(a.build, "bench", "corvane_bench_" + name)
            for name in ("launch", "temperature", "bare_list", "bare", "bare_web")}
    for path in prog.values():
        if not os.access(path, os.X_OK):
            sys.exit("%s is missing: build first (scripts/build.sh)" % path)

    stand = StandIn()
    base_env = dict(os.environ)
    base_env.update(stand.env())
    if os.getuid() == 0:
        base_env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    tables = []
    try:
        for profile in a.profiles.split(","):
            # Each run gets its own environment: no profile leaks into the next row.
            env = dict(base_env, CORVANE_PROFILE=profile)
            t = Table()
            bare_list, bare, small_web, web, soft_web, plain = [], [], [], [], [], []
            # One round: every yardstick and the application, one after another.
            # The yardsticks fill the screen as the application's window does;
            # the web view window is also measured at 1280 x 800.
            for _ in range(a.runs):
                bare_list.append(run_once(prog["bare_list"], ["--fill-screen"], env))
                bare.append(run_once(prog["bare"], ["--fill-screen"], env))
                small_web.append(run_once(prog["bare_web"], [], env))
                web.append(run_once(prog["bare_web"], ["--fill-screen"], env))
                soft_web.append(run_once(prog["bare_web"], ["--fill-screen", "--software-drawn"], env))
                stand.call("/_standin/reset", {})
                plain.append(run_once(prog["launch"], [], env))
            slow, conns = [], []
            for _ in range(a.runs):
                stand.call("/_standin/reset", {})
                stand.call("/_standin/latency", {"seconds": a.latency_ms / 1000})
                v = run_once(prog["launch"], [], env)
                slow.append(v)
                conns.append(connections(stand.call("/_standin/connections"), stand.call("/_standin/requests"),
                                         v["START"], v["PAINTED"]))
            stand.call("/_standin/reset", {})
            auto = [run_once(prog["launch"], ["--autorun"], env) for _ in range(a.autorun_runs)]
            stand.call("/_standin/reset", {})

            def col(runs, key):
                return [v.get(key) for v in runs]

            def loads(*groups):
                return [v["LOAD"] for g in groups for v in g]

            # The application draws its web pages in software: the bare web view
            # drawn the same way is the yardstick of the ratios and goals; the
            # one drawn through GL stays as a row of its own.
            rounds = list(zip(bare_list, bare, soft_web, plain))
            t.add("bare list window: launch to painted list (ms)", col(bare_list, "LAUNCH_MS"), loads(bare_list))
            t.add("bare list window linked with the web engine (ms)", col(bare, "LAUNCH_MS"), loads(bare))
            t.add("bare web view window drawn in software, as the application draws: launch to loaded page (ms)",
                  col(soft_web, "LOADED_MS"), loads(soft_web))
            t.add("bare web view window drawn in software: launch to painted page (ms)", col(soft_web, "LAUNCH_MS"),
                  loads(soft_web))
            t.add("bare web view window drawn in software: longest main-thread gap (ms)", col(soft_web, "GAP_LAUNCH"),
                  loads(soft_web))
            t.add("bare web view window drawn in software: peak RSS (MiB)", [v["RSS_KB"] / 1024 for v in soft_web],
                  loads(soft_web))
            t.add("bare web view window drawn through GL: launch to painted page (ms)", col(web, "LAUNCH_MS"),
                  loads(web))
            t.add("bare web view window drawn through GL: peak RSS (MiB)", [v["RSS_KB"] / 1024 for v in web],
                  loads(web))
            t.add("bare web view window drawn through GL, 1280 x 800: launch to painted page (ms)",
                  col(small_web, "LAUNCH_MS"), loads(small_web))
            t.add("bare web view window drawn through GL, 1280 x 800: peak RSS (MiB)",
                  [v["RSS_KB"] / 1024 for v in small_web], loads(small_web))
            t.add("launch to loaded partner page (ms)", col(plain, "PARTNER_LOADED_MS"), loads(plain))
            t.add("  ÷ software-drawn bare web view's loaded page, same round (×)",
                  [p["PARTNER_LOADED_MS"] / w["LOADED_MS"] for _, _, w, p in rounds], loads(plain, soft_web), "%.2f")
            t.add("launch to painted partner page (ms)", col(plain, "PARTNER_MS"), loads(plain))
            t.add("  ÷ software-drawn bare web view, same round (×)",
                  [p["PARTNER_MS"] / w["LAUNCH_MS"] for _, _, w, p in rounds], loads(plain, soft_web), "%.2f",
                  "≤ 1.2")
            t.add("  ÷ GL-drawn bare web view, same round (×)",
                  [p["PARTNER_MS"] / w["LAUNCH_MS"] for p, w in zip(plain, web)], loads(plain, web), "%.2f")
            t.add("launch to painted test list (ms)", col(plain, "LAUNCH_MS"), loads(plain))
            t.add("  ÷ bare list window with the web engine, same round (×)",
                  [p["LAUNCH_MS"] / b["LAUNCH_MS"] for _, b, _, p in rounds], loads(plain, bare), "%.2f")
            t.add("  ÷ bare list window, same round (×)",
                  [p["LAUNCH_MS"] / l["LAUNCH_MS"] for l, _, _, p in rounds], loads(plain, bare_list), "%.2f")
            t.add("partner page's start link to painted list (ms)", col(plain, "START_TO_LIST_MS"), loads(plain),
                  goal="≤ 60")
            t.add("longest main-thread gap, launch + login (ms)", col(plain + auto, "GAP_LAUNCH"), loads(plain, auto))
            t.add("longest main-thread gap while the partner page loads (ms)", col(plain + auto, "GAP_PARTNER"),
                  loads(plain, auto))
            # The partner page's stall against the software-drawn web view
            # window's own launch stall, measured in the same round.
            t.add("  ÷ software-drawn bare web view's longest gap, same round (×)",
                  [p["GAP_PARTNER"] / w["GAP_LAUNCH"] for _, _, w, p in rounds
                   if p.get("GAP_PARTNER") is not None and w.get("GAP_LAUNCH")],
                  loads(plain, soft_web), "%.2f", "≤ 1.0")
            t.add("longest main-thread gap while the operator is on the partner page (ms)",
                  col(plain + auto, "GAP_OPERATOR"), loads(plain, auto))
            t.add("longest main-thread gap, start link to list (ms)", col(plain + auto, "GAP_START"), loads(plain, auto))
            t.add("longest main-thread gap, whole auto-run (ms)", col(auto, "GAP_AUTORUN"), loads(auto), goal="≤ 30")
            t.add("peak RSS at the list (MiB)", [v["RSS_KB"] / 1024 for v in plain], loads(plain))
            t.add("  ÷ software-drawn bare web view, same round (×)",
                  [p["RSS_KB"] / w["RSS_KB"] for _, _, w, p in rounds], loads(plain, soft_web), "%.2f", "≤ 1.1")
            t.add("  ÷ GL-drawn bare web view, same round (×)",
                  [p["RSS_KB"] / w["RSS_KB"] for p, w in zip(plain, web)], loads(plain, web), "%.2f")
            t.add("launch to painted list at %g ms per round trip (ms)" % a.latency_ms, col(slow, "LAUNCH_MS"),
                  loads(slow))
            t.add("TLS handshakes at launch: all", [c[0] for c in conns], loads(slow))
            t.add("TLS handshakes at launch: maker's service", [c[1] for c in conns], loads(slow))
            tables.append(t.text("### %s: %d rounds, auto-run %d runs" % (profile, a.runs, a.autorun_runs)))

        env = dict(base_env, CORVANE_PROFILE=a.temperature_profile)
        temperature = []
        for _ in range(a.autorun_runs):
            try:
                temperature.append(run_once(prog["temperature"], [], env, timeout=120, need="GAP_temperature_run"))
            except RuntimeError as e:
                print("temperature run failed: %s" % e, file=sys.stderr)
        t = Table()
        load = [v["LOAD"] for v in temperature]
        t.add("temperature page first shown in the main window after a web page: longest gap (ms)",
              [v.get("GAP_temperature_show") for v in temperature], load, goal="≤ 30")
        t.add("whole temperature run: longest main-thread gap (ms)",
              [v.get("GAP_temperature_run") for v in temperature], load, goal="≤ 30")
        t.add("whole temperature run: until verdict (s)", [v.get("TEMPERATURE_RUN_S") for v in temperature], load,
              "%.1f")
        tables.append(t.text("### temperature item (%s, real CPU load): %d runs" %
                             (a.temperature_profile, len(temperature))))
    finally:
        stand.stop()

    print("\n\n".join(tables))


if __name__ == "__main__":
    main()
