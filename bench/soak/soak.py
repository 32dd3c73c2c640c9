#!/usr/bin/env python3
"""Soak figures of the Linux client: weeks of a wall screen's work in
minutes. The installed program (release build) against the demo server, on a
private Xvfb, each part in a run folder of its own; the demo page carries
bench/soak/page/soak_report.js, which checks the score changes the board is
handed and reports through the client's own serverJS. Prints one table; the
raw figures go to standard error as JSON. Standard library only; the helpers
are bench/e2e/figures.py's. See docs/performance.md and bench/soak/run-soak.sh.

  soak.py --build build/release [--only pushes,restarts,guards]
          [--pushes N] [--cycles N] [--keep] [--json FILE]
"""

import argparse
import importlib.util
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_spec = importlib.util.spec_from_file_location(
    "figures", os.path.join(SOURCE, "bench", "e2e", "figures.py"))
figures = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(figures)

SOAK_SCRIPT = os.path.join(SOURCE, "bench", "soak", "page", "soak_report.js")
BURST = 10_000
SAMPLE_S = 10


def log(text):
    print("soak: " + text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def soak_page(work):
    """The demo page with the soak script after its own."""
    root = os.path.join(work, "page")
    if not os.path.isdir(root):
        shutil.copytree(figures.DEMO_PAGE, root)
        shutil.copy(SOAK_SCRIPT, os.path.join(root, "soak_report.js"))
        index = os.path.join(root, "index.html")
        with open(index, encoding="utf-8") as page:
            text = page.read()
        at = text.rfind("</body>")
        text = text[:at] + '  <script src="soak_report.js"></script>\n  ' + text[at:]
        with open(index, "w", encoding="utf-8") as page:
            page.write(text)
    return root


class Server(figures.DemoServer):
    """The demo server on ports of the bench's choosing, so that a restarted
    one is found where the client knows it."""

    def __init__(self, build, work, page_root, web_port, push_port, *options):
        self.build, self.work, self.page_root = build, work, page_root
        self.web_port, self.push_port, self.options = web_port, push_port, options
        self.starts = 0
        self.start()

    def start(self):
        self.starts += 1
        self.output_path = os.path.join(self.work, "demo-server-%d.out" % self.starts)
        self.output = open(self.output_path, "w")
        self.process = subprocess.Popen(
            [os.path.join(self.build, "demo", "server", "orvane-demo-server"), "--web-port",
             str(self.web_port), "--push-port", str(self.push_port), "--page-root",
             self.page_root, "--seed", "1", "--interval", "0", *self.options],
            stdout=self.output, stderr=subprocess.STDOUT)
        try:
            figures.wait_until(lambda: re.search(r" ready$", self.text(), re.M), 30, step=0.005,
                               what="the demo server")
        except Exception:
            self.kill()  # a server that never said it was ready is not left behind
            raise
        return time.monotonic()

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.output.close()


def client_for(build, work, desktop, name, server, local=""):
    client = figures.Client(build, work, desktop, name)
    with open(client.config, "w") as out:
        out.write("[server]\nip=127.0.0.1\nwebport=%d\n[local]\nindex=1\n%s" %
                  (server.web_port, local))
    return client


def soak_report(client):
    """[soak] report as the page wrote it; None when there is none (yet)."""
    try:
        with open(client.config, encoding="utf-8") as ini:
            text = ini.read()
    except OSError:
        return None
    section = None
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip()
        elif section == "[soak]" and line.startswith("report="):
            try:
                return json.loads(line[len("report="):])
            except ValueError:
                return None
    return None


def wait_report(client, condition, timeout, what, step=0.2):
    def check():
        if client.process.poll() is not None:
            raise RuntimeError("the client ended while waiting for " + what)
        report = soak_report(client)
        return report if report and condition(report) else None

    return figures.wait_until(check, timeout, step=step, what=what)


def logged_in(server):
    try:
        return server.status().get("loggedIn", 0) >= 1
    except OSError:
        return False


def process_sizes(client):
    """PSS and RSS (kB) of the program and of the page's process."""
    tree = figures.tree_memory(client.process.pid)
    each = tree["each"]
    page = each.get("WebKitWebProces", {"pss": 0, "rss": 0})
    program = each.get("QZorvane", {"pss": 0, "rss": 0})
    return {"program_pss": program["pss"], "program_rss": program["rss"],
            "page_pss": page["pss"], "page_rss": page["rss"], "tree_pss": tree["pss"]}


# --- 1. pushes ------------------------------------------------------------------------


def soak_pushes(build, work, desktop, total):
    """`total` score changes from the demo server to the board page in bursts
    of 10,000, each waited out in the page's report: none lost, none
    backwards; the program's and the page's memory every 10 s."""
    server = Server(build, work, soak_page(work), 0, 0)
    server.web_port = int(re.search(r" web http://[^:]+:(\d+)/",
                                                  server.text()).group(1))
    client = client_for(build, work, desktop, "pushes", server)
    samples = []
    stop = threading.Event()
    try:
        client.start()
        figures.wait_until(lambda: logged_in(server), 60, what="the client's login")
        wait_report(client, lambda r: r["rows"] > 0, 60, "the board")
        began = time.monotonic()

        def sample():
            while not stop.is_set():
                report = soak_report(client) or {}
                sizes = process_sizes(client)
                sizes.update({"t": round(time.monotonic() - began, 1),
                              "pushes": report.get("count", 0)})
                samples.append(sizes)
                log("sample %s" % json.dumps(sizes))
                stop.wait(SAMPLE_S)

        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        first_seq = None
        for _ in range(total // BURST):
            burst = server.request("POST", "/admin/burst?count=%d" % BURST)
            first_seq = burst["firstSeq"] if first_seq is None else first_seq
            last = burst["firstSeq"] + BURST - 1
            wait_report(client, lambda r: r["last"] == last, 900, "a burst's last push",
                        step=0.5)
            figures.wait_until(lambda: not server.status()["burstRunning"], 60,
                               what="the burst's end")
        elapsed = time.monotonic() - began
        time.sleep(2)  # one more report after the last push
        report = soak_report(client)
        stop.set()
        sampler.join()
        samples.append(dict(process_sizes(client), t=round(time.monotonic() - began, 1),
                            pushes=report["count"]))
        log_bytes = sum(os.path.getsize(os.path.join(d, f))
                        for d, _, files in os.walk(os.path.join(client.run, "log"))
                        for f in files)
        dropped = client.day_log_tail(1 << 20).count("页面忙,丢弃推送")
    finally:
        stop.set()
        client.stop()
        server.stop()
    # Warm-up: the first tenth of the pushes.
    warm = next(s for s in samples if s["pushes"] >= total // 10)
    end = samples[-1]
    return {
        "total": total, "count": report["count"], "first": report["first"],
        "expected_first": first_seq, "last": report["last"],
        "expected_last": first_seq + total - 1, "gaps": report["gaps"],
        "backwards": report["backwards"], "handler_errors": report["handlerErrors"],
        "seconds": elapsed, "per_s": total / elapsed, "warm": warm, "end": end,
        "samples": samples, "log_mb": log_bytes / 1e6, "drop_lines": dropped,
    }


# --- 2. server killed and restarted --------------------------------------------------


def soak_restarts(build, work, desktop, cycles):
    """The demo server killed (SIGKILL) and started again on the same ports,
    `cycles` times: from its return (its "ready") to the client's next login;
    meanwhile the page stays loaded and keeps its board."""
    web_port, push_port = free_port(), free_port()
    server = Server(build, work, soak_page(work), web_port, push_port)
    client = client_for(build, work, desktop, "restarts", server)
    delays, kept, pages = [], 0, set()
    try:
        client.start()
        figures.wait_until(lambda: logged_in(server), 60, what="the client's login")
        first = wait_report(client, lambda r: r["rows"] > 0 and r["conns"] >= 1, 60, "the board")
        pages.add(first["page"])
        for cycle in range(cycles):
            server.kill()
            killed = time.monotonic()
            # Down for a second or two: the page keeps what it showed.
            time.sleep(1 + (cycle % 3) * 0.5)
            down = wait_report(client, lambda r: r["at"] / 1000 > time.time() - 1.5, 10,
                               "a report while the server is down")
            pages.add(down["page"])
            if down["rows"] > 0 and down["page"] == first["page"]:
                kept += 1
            back = server.start()
            figures.wait_until(lambda: logged_in(server), 60, step=0.01,
                               what="the login after a restart")
            delays.append(time.monotonic() - back)
            log("cycle %d: down %.1f s, login %.3f s after the return" %
                (cycle + 1, back - killed, delays[-1]))
        last = wait_report(client, lambda r: r["conns"] >= cycles + 1, 30, "the last conn")
        pages.add(last["page"])
    finally:
        client.stop()
        server.stop()
    return {
        "cycles": cycles, "p50_s": statistics.median(delays), "max_s": max(delays),
        "mean_s": statistics.fmean(delays), "kept": kept, "page_loads": len(pages),
        "conns_seen": last["conns"], "delays": delays,
    }


# --- 3. the guards ---------------------------------------------------------------------


def soak_guard(build, work, desktop, name, local, envelope, line):
    """The page made to hang or balloon (an envelope pushed to it): the time
    from the push to the guard's log line, and to the page's next report from
    a new load."""
    server = Server(build, work, soak_page(work), 0, 0)
    server.web_port = int(re.search(r" web http://[^:]+:(\d+)/",
                                                  server.text()).group(1))
    client = client_for(build, work, desktop, name, server, local)
    try:
        client.start()
        figures.wait_until(lambda: logged_in(server), 60, what="the client's login")
        before = wait_report(client, lambda r: r["rows"] > 0, 60, "the board")
        pushed = time.monotonic()
        server.request("POST", "/admin/push", envelope.encode())
        figures.wait_until(lambda: line in client.day_log_tail(), 600, step=0.05,
                           what="the guard's line")
        ended = time.monotonic()
        back = wait_report(client, lambda r: r["page"] != before["page"] and r["rows"] > 0,
                           600, "the page back", step=0.05)
        returned = time.monotonic()
        guard_line = [l for l in client.day_log().splitlines() if "[页面守护]" in l][-1]
        still_one_link = server.status()["connections"]
    finally:
        client.stop()
        server.stop()
    return {"to_guard_s": ended - pushed, "to_page_s": returned - pushed,
            "line": guard_line.split("] ", 1)[1], "connections": still_one_link,
            "rows": back["rows"]}


def soak_guards(build, work, desktop):
    return {
        "hang": soak_guard(build, work, desktop, "hang", "", '{"c":"soak","a":"hang"}',
                           "秒无响应,结束页面进程"),
        "hang5": soak_guard(build, work, desktop, "hang5", "hangsec=5\n",
                            '{"c":"soak","a":"hang"}', "秒无响应,结束页面进程"),
        "balloon": soak_guard(build, work, desktop, "balloon", "memlimit=1024\n",
                              '{"c":"soak","a":"balloon"}', "已被结束"),
    }


# --- the table ---------------------------------------------------------------------------


def mb(kb):
    return "%.1f MB" % (kb / 1024)


def table(results):
    rows = []
    if "pushes" in results:
        r = results["pushes"]
        rows.append(("pushes to the board page", "%d of %d in %.0f s (%.0f /s)" % (
            r["count"], r["total"], r["seconds"], r["per_s"]), ""))
        rows.append(("  lost / backwards / page errors", "%d / %d / %d (seq %d..%d)" % (
            r["gaps"] + r["total"] - r["count"], r["backwards"], r["handler_errors"], r["first"],
            r["last"]), "0 / 0 / 0"))
        w, e = r["warm"], r["end"]
        # RSS first: PSS shares pages with whatever else runs on the machine
        # (another WebKit program, say), so it moves when they come and go.
        for who, key in (("QZorvane", "program"), ("page process", "page")):
            rows.append(("  %s RSS after warm-up / end (PSS)" % who,
                         "%s / %s (%+.1f %%) (PSS %s / %s)" % (
                             mb(w[key + "_rss"]), mb(e[key + "_rss"]),
                             100 * (e[key + "_rss"] / w[key + "_rss"] - 1),
                             mb(w[key + "_pss"]), mb(e[key + "_pss"])), ""))
        rows.append(("  samples (every %d s), day log" % SAMPLE_S, "%d, %.0f MB" % (
            len(r["samples"]), r["log_mb"]), ""))
    if "restarts" in results:
        r = results["restarts"]
        rows.append(("server killed and restarted, %d cycles" % r["cycles"],
                     "login p50 %.2f s / max %.2f s after the return" % (r["p50_s"], r["max_s"]),
                     ""))
        rows.append(("  page kept its board while the server was away",
                     "%d of %d cycles; page loads %d" % (r["kept"], r["cycles"], r["page_loads"]),
                     "all; 1"))
    if "guards" in results:
        for key, what in (("hang", "page hung (hangsec 30)"), ("hang5", "page hung (hangsec 5)"),
                          ("balloon", "page ballooning (memlimit 1024)")):
            r = results["guards"][key]
            rows.append((what, "ended after %.1f s, page back after %.1f s" % (
                r["to_guard_s"], r["to_page_s"]), ""))
            rows.append(("  logged", r["line"], ""))
    width = [max(len(row[i]) for row in rows + [("figure", "measured", "goal")])
             for i in range(3)]
    line = "  ".join("%-*s" for _ in width)
    out = [line % (width[0], "figure", width[1], "measured", width[2], "goal")]
    out += [line % (width[0], a, width[1], b, width[2], c) for a, b, c in rows]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "release"))
    parser.add_argument("--only", default="pushes,restarts,guards")
    parser.add_argument("--pushes", type=int, default=1_000_000)
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--json", help="also write every figure's details here")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="orvane-soak-")
    desktop = figures.Desktop(work)
    results = {}
    log("load average before: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    parts = {
        "pushes": lambda: soak_pushes(build, work, desktop, args.pushes),
        "restarts": lambda: soak_restarts(build, work, desktop, args.cycles),
        "guards": lambda: soak_guards(build, work, desktop),
    }
    try:
        for name in args.only.split(","):
            log("measuring " + name)
            results[name] = parts[name]()
            log(name + ": " + json.dumps(results[name])[:4000])
            log("load average: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        desktop.stop()
        if args.keep:
            log("work folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(results, out, indent=1)
    print(table(results))


if __name__ == "__main__":
    main()
