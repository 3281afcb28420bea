#!/usr/bin/env python3
"""Whole-process measurements of quireon-fetch batches: 1,000 article pages of 100 KiB from
loopback, fetched one at a time (-P 1) and in parallel.

Two servers, both on 127.0.0.1, answer /p/N.html with the same 100 KiB article page
(bench/make_article_pages.py's article-100k-gbk.html):

  delayed   a Python asyncio server that waits 100 ms before each response, as a remote site
            would: here -P 16 must finish at least 12 times sooner than -P 1, with a peak RSS
            under 150 MiB;
  direct    nginx, answering at once: here the work is the command's own, and -P 2 must give
            at least 1.7 times the throughput of -P 1 on a 2-core machine.

Every run reads its addresses with -i, writes to /dev/null and runs under /usr/bin/time -v for
its peak RSS. Runs are interleaved (P1, Pn, P1, Pn...) and the ratio is taken run by run; the
medians are printed.

    bench/measure_batch.py [--build build] [--pages 1000] [--runs 3] [--delayed-runs 1]
"""

import argparse
import asyncio
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from measure_fetch import Nginx, free_port, run_time_v  # noqa: E402

PAGE = "article-100k-gbk.html"


class DelayedServer:
    """Answers every GET with the page after `delay` seconds: `processes` forked asyncio loops
    sharing one listening socket, so that the server keeps pace with 16 transfers at once even
    on a busy machine."""

    def __init__(self, page, delay, processes=4):
        self.page = page
        self.delay = delay
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(512)
        self.port = listener.getsockname()[1]
        self.children = []
        for _ in range(processes):
            child = os.fork()
            if child == 0:
                try:
                    asyncio.run(self.serve(listener))
                finally:
                    os._exit(0)
            self.children.append(child)
        listener.close()

    async def answer(self, reader, writer):
        try:
            while True:
                await reader.readuntil(b"\r\n\r\n")
                await asyncio.sleep(self.delay)
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                             + str(len(self.page)).encode() + b"\r\n\r\n" + self.page)
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            writer.close()

    async def serve(self, listener):
        server = await asyncio.start_server(self.answer, sock=listener)
        await server.serve_forever()

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def stop(self):
        for child in self.children:
            os.kill(child, signal.SIGTERM)
            os.waitpid(child, 0)


def write_list(folder, server, pages):
    path = os.path.join(folder, f"list-{server.port}.txt")
    with open(path, "w") as file:
        for number in range(pages):
            file.write(server.url(f"p/{number:04}.html") + "\n")
    return path


def compare(binary, address_list, parallel, runs, label, want):
    """Runs -P 1 and -P parallel in turn; prints medians and the run-by-run ratio."""
    serial, wide, ratios, peaks = [], [], [], []
    for _ in range(runs):
        one = run_time_v([binary, "-q", "-P", "1", "-i", address_list])
        many = run_time_v([binary, "-q", "-P", str(parallel), "--per-host", str(parallel), "-i", address_list])
        for result in (one, many):
            if result[2] != 0:
                sys.exit(f"{label}: quireon-fetch exited {result[2]}: {result[3]}")
        serial.append(one[0])
        wide.append(many[0])
        ratios.append(one[0] / many[0])
        peaks.append(max(one[1], many[1]) / 1024)
    print(f"{label}: -P 1 {statistics.median(serial):.2f} s, -P {parallel} {statistics.median(wide):.2f} s, "
          f"speed-up {statistics.median(ratios):.2f}x (target >= {want}x), "
          f"peak RSS {max(peaks):.1f} MiB (runs: {runs})")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--pages", type=int, default=1000)
    parser.add_argument("--runs", type=int, default=3, help="rounds of the direct comparison")
    parser.add_argument("--delayed-runs", type=int, default=1, help="rounds of the delayed one (-P 1 takes ~2 min)")
    options = parser.parse_args()

    binary = os.path.abspath(os.path.join(options.build, "cli", "quireon-fetch"))
    pages = os.path.abspath(os.path.join(options.build, "bench-pages"))
    if not os.path.exists(os.path.join(pages, PAGE)):
        subprocess.run([sys.executable, os.path.join(HERE, "make_article_pages.py"), pages], check=True)
    with open(os.path.join(pages, PAGE), "rb") as file:
        page = file.read()

    # nginx answers /p/N.html with the one page.
    site = tempfile.mkdtemp(prefix="quireon-batch-")
    os.makedirs(os.path.join(site, "p"))
    for number in range(options.pages):
        os.symlink(os.path.join(pages, PAGE), os.path.join(site, "p", f"{number:04}.html"))

    delayed = DelayedServer(page, 0.1)
    direct = Nginx(site)
    try:
        compare(binary, write_list(site, direct, options.pages), 2, options.runs,
                "direct (no delay)", 1.7)
        if options.delayed_runs > 0:
            compare(binary, write_list(site, delayed, options.pages), 16, options.delayed_runs,
                    "delayed 100 ms", 12)
    finally:
        direct.stop()
        delayed.stop()


if __name__ == "__main__":
    main()
