#!/usr/bin/env python3
"""Whole-process measurements of the headless command on article pages served from loopback.

Serves the pages of bench/make_article_pages.py (written into BUILD/bench-pages on first use)
from nginx on 127.0.0.1 and runs, in turn, for each page:

    quireon-fetch URL            the headless command
    quireon-fetch --json URL     the same with JSON output
    floor_fetch URL              the floor program of bench/ (the least work that shows the page)
    curl -s -o /dev/null URL     the transfer alone

Runs are interleaved (one of each command per round, after one warm-up round, each round
starting with the next command), so a drift of the machine's speed touches all alike; ratios
are taken round by round and their median is printed. Every command writes to /dev/null. The warm-up round runs under /usr/bin/time -v, whose
"Maximum resident set size" is the peak RSS shown (a child of this script would inherit the
interpreter's own resident size in the kernel's figure, so the script does not read it).

    bench/measure_fetch.py [--build build] [--runs 11] [--pages 8m-gbk,1m-utf8,...] [--dense]
    bench/measure_fetch.py --throttle 2m --pages 8m-gbk,1m-gbk   # a 2 MB/s link
    bench/measure_fetch.py --limits     # the 256 MiB body and a brotli bomb instead
    bench/measure_fetch.py --serve      # serve the pages for measurements by hand

--throttle RATE sends each response at an even RATE bytes a second (2m, 20m) from a small paced
server of this script instead of nginx, as a slow link would; the column "− curl" then shows
what matters there, the time each command takes beyond the transfer itself (median of the
round-by-round differences).

--limits serves a GBK page of just under 256 MiB (the body bound) and a 272-byte brotli body
that expands to 89 million <p> tags, and reports each run's time, peak RSS, exit status and
first line of standard error. Those runs get at most 8 GiB of address space.

nginx runs as one unprivileged process with a configuration of its own in a temporary folder;
when it is missing the script installs it (Debian's nginx-light) with apt-get.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_NAMES = [f"{size}-{encoding}" for size in ("100k", "1m", "8m") for encoding in ("gbk", "utf8")]
BIG_PAGE = "article-256m-gbk.html"
BOMB_PAGE = "bomb.html.br"
# A parse that runs away on these bodies must not take the whole machine with it.
LIMITS_ADDRESS_SPACE = 8 << 30


def ensure_nginx():
    nginx = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)
    if nginx:
        return nginx
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    print("nginx is missing: installing nginx-light", file=sys.stderr)
    subprocess.run(sudo + ["apt-get", "install", "-y", "nginx-light"], check=True)
    return shutil.which("nginx") or "/usr/sbin/nginx"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Nginx:
    """nginx serving one folder on 127.0.0.1, stopped on exit; .br files go out as brotli."""

    def __init__(self, folder, rate=None):
        self.temp = tempfile.mkdtemp(prefix="quireon-nginx-")
        self.port = free_port()
        config = os.path.join(self.temp, "nginx.conf")
        with open(config, "w") as file:
            file.write(f"""
daemon off; master_process off; worker_processes 1;
error_log {self.temp}/error.log; pid {self.temp}/nginx.pid;
events {{ worker_connections 64; }}
http {{
  access_log off; sendfile on; tcp_nopush on; keepalive_timeout 5;
  client_body_temp_path {self.temp}; proxy_temp_path {self.temp}; fastcgi_temp_path {self.temp};
  uwsgi_temp_path {self.temp}; scgi_temp_path {self.temp};
  types {{ text/html html; }}
  server {{
    listen 127.0.0.1:{self.port}; root {os.path.abspath(folder)};
    {f"limit_rate {rate};" if rate else ""}
    location ~ \\.br$ {{ types {{ }} default_type text/html; add_header Content-Encoding br; }}
  }}
}}
""")
        self.process = subprocess.Popen([ensure_nginx(), "-p", self.temp, "-c", config],
                                        stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.1).close()
                return
            except OSError:
                time.sleep(0.05)
        self.stop()
        sys.exit(f"nginx did not start; see {self.temp}/error.log")

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def wait(self):
        self.process.wait()

    def stop(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.temp, ignore_errors=True)


class PacedServer:
    """Serves one folder on 127.0.0.1 at an even RATE bytes a second from the first byte, as a
    slow link would: nginx's limit_rate lets a whole second's worth go at once, so a 1 MB page
    at 2 MB/s arrived in one burst. Small socket buffers keep the kernel from running ahead."""

    PIECE = 16 << 10

    def __init__(self, folder, rate):
        import http.server
        import threading
        self.folder = os.path.abspath(folder)
        rate_bytes = parse_rate(rate)
        piece = self.PIECE
        root = self.folder

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = os.path.join(root, os.path.basename(self.path.split("?")[0]))
                try:
                    with open(path, "rb") as file:
                        data = file.read()
                except OSError:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.flush()
                start = time.monotonic()
                for at in range(0, len(data), piece):
                    due = start + at / rate_bytes
                    wait = due - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                    self.wfile.write(data[at:at + piece])
                self.wfile.flush()

        class Server(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def server_bind(self):
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 64 << 10)
                super().server_bind()

            def get_request(self):
                connection, address = super().get_request()
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 64 << 10)
                return connection, address

        self.server = Server(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def wait(self):
        self.thread.join()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def parse_rate(rate):
    """Bytes a second of "2m", "20m", "500k" or a plain number."""
    units = {"k": 1 << 10, "m": 1 << 20}
    rate = rate.strip().lower()
    if rate[-1:] in units:
        return float(rate[:-1]) * units[rate[-1]]
    return float(rate)


def run(command):
    """Wall seconds and exit status of one run of command."""
    start = time.monotonic()
    status = subprocess.call(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    return time.monotonic() - start, status


def run_time_v(command, address_space=None):
    """Wall seconds, peak RSS in KiB (/usr/bin/time -v), exit status and the command's first
    line of standard error, for one run of command, its address space limited when given."""
    limit = None
    if address_space:
        limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    start = time.monotonic()
    result = subprocess.run(["/usr/bin/time", "-v"] + command, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, preexec_fn=limit)
    wall = time.monotonic() - start
    errors = result.stderr.decode("utf-8", "replace")
    found = re.search(r"Maximum resident set size \(kbytes\): (\d+)", errors)
    status = re.search(r"Exit status: (\d+)", errors)
    first_line = errors.split("\n")[0] if not errors.lstrip().startswith("Command") else ""
    return (wall, int(found.group(1)) if found else -1,
            int(status.group(1)) if status else result.returncode, first_line)


def ensure_pages(folder, want_big):
    if not os.path.exists(os.path.join(folder, "article-8m-dense-utf8.html")):
        subprocess.run([sys.executable, os.path.join(HERE, "make_article_pages.py"), folder], check=True)
    if want_big and not os.path.exists(os.path.join(folder, BIG_PAGE)):
        write_big_page(os.path.join(folder, "article-8m-gbk.html"), os.path.join(folder, BIG_PAGE))
    if want_big and not os.path.exists(os.path.join(folder, BOMB_PAGE)):
        markup = b'<title>PO</title><div id="artContent">' + b"<p>" * 89_000_000 + b"end</div>"
        compressed = subprocess.run(["brotli", "-q", "9", "-w", "24", "-c"], input=markup,
                                    stdout=subprocess.PIPE, check=True).stdout
        with open(os.path.join(folder, BOMB_PAGE), "wb") as file:
            file.write(compressed)


def write_big_page(source, target, size=(256 << 20) - (64 << 10)):
    """The 8 MiB page with its paragraphs repeated up to `size` bytes (just within the bound)."""
    with open(source, "rb") as file:
        page = file.read()
    first = page.index(b"<p>")
    last = page.rindex(b"</p>\n") + len(b"</p>\n")
    head, paragraphs, tail = page[:first], page[first:last], page[last:]
    with open(target, "wb") as file:
        file.write(head)
        left = size - len(head) - len(tail)
        while left > 0:
            piece = paragraphs[:left]
            if len(piece) < len(paragraphs):
                piece = piece[:piece.rfind(b"</p>\n") + len(b"</p>\n")] or b" " * left
            file.write(piece)
            left -= len(piece)
        file.write(tail)


def median_text(values, unit_scale=1000.0, unit="ms"):
    return (f"{statistics.median(values) * unit_scale:.0f} {unit} "
            f"({min(values) * unit_scale:.0f}–{max(values) * unit_scale:.0f})")


def measure_pages(server, build, names, runs, baseline=None):
    fetch = os.path.join(build, "cli", "quireon-fetch")
    floor = os.path.join(build, "bench", "floor_fetch")
    print("| page | command | median wall (min–max) | ÷ curl | − curl | ÷ floor | peak RSS |")
    print("|---|---|---|---|---|---|---|")
    for name in names:
        url = server.url(f"article-{name}.html")
        commands = {
            "quireon-fetch": [fetch, url],
            "quireon-fetch --json": [fetch, "--json", url],
            "floor": [floor, url],
            "curl": ["curl", "-s", "-o", "/dev/null", url],
        }
        if baseline:
            old = os.path.join(baseline, "cli", "quireon-fetch")
            commands["baseline quireon-fetch"] = [old, url]
            commands["baseline quireon-fetch --json"] = [old, "--json", url]
        same = (subprocess.run(commands["quireon-fetch"], stdout=subprocess.PIPE).stdout ==
                subprocess.run(commands["floor"], stdout=subprocess.PIPE).stdout)
        peaks = {label: run_time_v(command)[1] for label, command in commands.items()}
        results = {label: [] for label in commands}
        labels = list(commands)
        for round_number in range(runs):
            # Each round starts with the next command: whichever runs first after another
            # page's commands was measured slower, whatever it was.
            shift = round_number % len(labels)
            for label in labels[shift:] + labels[:shift]:
                results[label].append(run(commands[label]))
        for label, samples in results.items():
            walls = [s[0] for s in samples]
            ratio = lambda other: statistics.median(
                a[0] / b[0] for a, b in zip(samples, results[other]))
            failed = sum(1 for s in samples if s[1] != 0)
            note = f" ({failed} runs failed)" if failed else ""
            beyond = statistics.median(a[0] - b[0] for a, b in zip(samples, results["curl"]))
            print(f"| {name} | {label}{note} | {median_text(walls)} | {ratio('curl'):.2f}× | "
                  f"{beyond * 1000:.0f} ms | {ratio('floor'):.2f}× | {peaks[label] / 1024:.1f} MiB |")
        if not same:
            print(f"| {name} | (the command's output differs from the floor program's) | | | | | |")
        sys.stdout.flush()


def measure_limits(server, build, runs):
    fetch = os.path.join(build, "cli", "quireon-fetch")
    print("| body | command | wall | peak RSS | exit | standard error |")
    print("|---|---|---|---|---|---|")
    for name in (BIG_PAGE, BOMB_PAGE):
        for options in ([], ["--json"]):
            command = [fetch] + options + [server.url(name)]
            for _ in range(runs):
                wall, peak, status, first_line = run_time_v(command, LIMITS_ADDRESS_SPACE)
                print(f"| {name} | quireon-fetch {' '.join(options)} | {wall * 1000:.0f} ms | "
                      f"{peak / 1024:.0f} MiB | {status} | {first_line} |")
                sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (default: build)")
    parser.add_argument("--runs", type=int, default=11, help="rounds after the warm-up (default 11)")
    parser.add_argument("--pages", default=",".join(PAGE_NAMES),
                        help="comma-separated page names, e.g. 8m-gbk,1m-utf8")
    parser.add_argument("--pages-dir", help="where the pages are kept (default: BUILD/bench-pages)")
    parser.add_argument("--baseline", metavar="BUILD",
                        help="also run the headless command of another build folder, side by side")
    parser.add_argument("--dense", action="store_true", help="the dense variants of the pages")
    parser.add_argument("--limits", action="store_true", help="the 256 MiB body and the brotli bomb")
    parser.add_argument("--throttle", metavar="RATE",
                        help="send responses at an even RATE bytes a second (e.g. 2m, 20m)")
    parser.add_argument("--serve", action="store_true",
                        help="only serve the pages (their address is printed) until interrupted")
    options = parser.parse_args()
    # A plain kill must still stop nginx (the finally clause below).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    folder = options.pages_dir or os.path.join(options.build, "bench-pages")
    ensure_pages(folder, options.limits or options.serve)
    server = PacedServer(folder, options.throttle) if options.throttle else Nginx(folder)
    try:
        if options.serve:
            print(server.url(""), flush=True)
            server.wait()
        elif options.limits:
            measure_limits(server, options.build, max(1, min(options.runs, 3)))
        else:
            names = options.pages.split(",")
            if options.dense:
                names = [name.replace("-", "-dense-", 1) for name in names]
            measure_pages(server, options.build, names, options.runs, options.baseline)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
