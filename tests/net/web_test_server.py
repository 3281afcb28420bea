"""Local servers for the web request tests: HTTP and HTTPS origin servers (self-signed
certificate made at start), an open forward proxy and one that demands Basic credentials.

Everything listens on 127.0.0.1 with ports the system picks. Once all are up, one line goes to
standard output:  READY http=PORT https=PORT proxy=PORT authproxy=PORT
The script exits when its standard input closes, so it never outlives the test that started it.
"""

import base64
import gzip
import http.server
import os
import select
import socket
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

SERVER_USER = b"user:pass"
PROXY_USER = b"pu:pp"


def page(text, encoding, prefix=b""):
    return prefix + text.encode(encoding)


PAGES = {
    # name: (Content-Type, body)
    "utf8": ("text/html", page(
        '<html><head><meta charset="utf-8"><title>标题</title></head>'
        "<body>中文 UTF-8 € ✓</body></html>", "utf-8")),
    "big5": ("text/html", page(
        '<html><head><meta http-equiv="Content-Type" content="text/html; charset=big5">'
        "</head><body>繁體中文</body></html>", "big5")),
    "gb18030": ("text/html", page(
        '<html><head><meta charset="GB18030"></head><body>中文 😀</body></html>', "gb18030")),
    "undeclared": ("text/html", page("<html><body>中文页面</body></html>", "gbk")),
    "header-only": ("text/html; charset=UTF-8", page("<html><body>只在头里 ✓</body></html>", "utf-8")),
    "bom": ("text/html", page("<html><body>字节序 ✓</body></html>", "utf-16-le", b"\xff\xfe")),
}


_big_pages = {}


def big_page(size, charset):
    """An HTML page of about `size` bytes of Chinese and ASCII text, declaring `charset`."""
    key = (size, charset)
    if key not in _big_pages:
        head = f'<html><head><meta charset="{charset}"><title>长页面</title></head><body>'
        paragraph = "<p>中文段落，用来测试较长页面的下载与解码。Mixed ASCII text 123.</p>\n"
        encoding = "gbk" if charset == "gb2312" else charset
        unit = paragraph.encode(encoding)
        body = head.encode(encoding) + unit * max(1, size // len(unit)) + b"</body></html>"
        _big_pages[key] = body
    return _big_pages[key]


def make_certificate(directory):
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=quireon.invalid"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in two writes; without this the body waits for a delayed ACK.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", headers=(), content_type="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        body = self.read_body()
        if path == "/echo" or path.startswith("/echo/"):
            self.reply(200, self.echo(body), [("X-Method", self.command)])
        elif path == "/setcookies":
            self.reply(200, b"ok", [("Set-Cookie", "a=1; path=/"), ("Set-Cookie", "b=2")])
        elif path == "/redirect/1":
            self.reply(302, b"", [("Set-Cookie", "r1=one; Path=/"), ("Location", "/redirect/2")])
        elif path == "/redirect/2":
            self.reply(302, b"", [("Set-Cookie", "r2=two; Path=/"), ("Location", "/echo")])
        elif path == "/to":
            self.reply(int(query.get("code", ["302"])[0]), b"moved",
                       [("Location", query["url"][0])])
        elif path == "/loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif path == "/auth":
            wanted = "Basic " + base64.b64encode(SERVER_USER).decode()
            if self.headers.get("Authorization") == wanted:
                self.reply(200, b"authorized")
            else:
                self.reply(401, b"denied", [("WWW-Authenticate", 'Basic realm="test"')])
        elif path == "/never":
            time.sleep(30)
        elif path == "/close":
            self.close_connection = True
        elif path == "/cut":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"x" * 100)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for chunk in (b"first,", b"second,", b"third"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.flush()
                time.sleep(0.01)
            self.wfile.write(b"0\r\nX-Trailer: late\r\n\r\n")
        elif path == "/drip":
            # Slow but steady: five bytes 0.3 s apart.
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for digit in b"12345":
                self.wfile.write(b"1\r\n%c\r\n" % digit)
                self.wfile.flush()
                time.sleep(0.3)
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            time.sleep(30)
        elif path == "/nul":
            self.reply(200, b"before\x00after\x00end")
        elif path == "/big":
            size = int(query["size"][0])
            # A pause after the first block keeps the transfer going long enough to be seen.
            pause = float(query.get("pause", ["0"])[0])
            block = bytes(range(256)) * 4096
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            left = size
            while left > 0:
                piece = block[:min(left, len(block))]
                self.wfile.write(piece)
                left -= len(piece)
                if pause:
                    self.wfile.flush()
                    time.sleep(pause)
                    pause = 0
        elif path == "/bigpage":
            self.reply(200, big_page(int(query["size"][0]), query["charset"][0]),
                       content_type="text/html")
        elif path.startswith("/page/"):
            content_type, data = PAGES[path[len("/page/"):]]
            self.reply(200, data, content_type=content_type)
        elif path == "/gzip":
            self.reply(200, gzip.compress(b"<p>compressed with gzip</p>"),
                       [("Content-Encoding", "gzip")], "text/html")
        elif path == "/deflate":
            self.reply(200, zlib.compress(b"<p>compressed with deflate</p>"),
                       [("Content-Encoding", "deflate")], "text/html")
        elif path == "/interim":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
                             b"HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 5\r\n\r\nfinal")
        elif path == "/header-text":
            # One header in UTF-8, as most servers send, checked against the GBK reading.
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers_raw(b"X-Name: \xe4\xb8\xad\xe6\x96\x87\r\n")
            self.wfile.write(b"ok")
        elif path == "/header-gbk":
            self.send_response(200)
            self.send_header("Content-Length", "2")
            self.end_headers_raw(b"X-Name: \xd6\xd0\xce\xc4\r\n")
            self.wfile.write(b"ok")
        else:
            self.reply(404, self.echo(body))

    def echo(self, body):
        """The request as the server saw it: method, target, headers in order, then the body."""
        lines = [f"METHOD {self.command}", f"TARGET {self.path}"]
        lines += [f"H {name}: {value}" for name, value in self.headers.items()]
        return ("\n".join(lines) + "\nBODY\n").encode("latin-1") + body

    def end_headers_raw(self, extra):
        self._headers_buffer.append(extra)
        self.end_headers()

    do_GET = do_POST = do_HEAD = do_PUT = do_OPTIONS = do_DELETE = do_TRACE = handle_any
    do_CONNECT = handle_any


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


class ProxyHandler(socketserver.BaseRequestHandler):
    """A forward proxy: CONNECT tunnels for https, absolute-form requests forwarded for http."""

    def handle(self):
        client = self.request
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 65536:
            data = client.recv(4096)
            if not data:
                return
            head += data
        head, _, rest = head.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        method, target, _ = lines[0].split(" ", 2)
        headers = [line.split(":", 1) for line in lines[1:] if ":" in line]
        stats = self.server.stats
        if target == "/proxy-stats":
            body = f"connects={stats['connects']} forwards={stats['forwards']}".encode()
            client.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"
                           % (len(body), body))
            return
        if self.server.credentials is not None:
            wanted = "Basic " + base64.b64encode(self.server.credentials).decode()
            given = [v.strip() for n, v in headers if n.strip().lower() == "proxy-authorization"]
            if given != [wanted]:
                client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                               b"Proxy-Authenticate: Basic realm=\"proxy\"\r\n"
                               b"Content-Length: 0\r\nConnection: close\r\n\r\n")
                return
        if method == "CONNECT":
            host, port = target.rsplit(":", 1)
            upstream = socket.create_connection((host, int(port)))
            stats["connects"] += 1
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            relay(client, upstream, rest)
            return
        url = urllib.parse.urlsplit(target)
        upstream = socket.create_connection((url.hostname, url.port or 80))
        stats["forwards"] += 1
        skipped = {"proxy-authorization", "proxy-connection", "connection"}
        out = [f"{method} {url.path or '/'}{'?' + url.query if url.query else ''} HTTP/1.1"]
        out += [f"{n}:{v}" for n, v in headers if n.strip().lower() not in skipped]
        out += ["Connection: close", "X-Test-Proxy: yes"]
        upstream.sendall(("\r\n".join(out) + "\r\n\r\n").encode("latin-1") + rest)
        relay(client, upstream, b"")


def relay(client, upstream, pending):
    if pending:
        upstream.sendall(pending)
    sockets = [client, upstream]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [], 30)
            if not readable:
                return
            for sock in readable:
                data = sock.recv(65536)
                if not data:
                    return
                (upstream if sock is client else client).sendall(data)
    except OSError:
        pass
    finally:
        upstream.close()


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, credentials):
        super().__init__(("127.0.0.1", 0), ProxyHandler)
        self.credentials = credentials
        self.stats = {"connects": 0, "forwards": 0}


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    with tempfile.TemporaryDirectory() as directory:
        cert, key = make_certificate(directory)
        plain = Server(("127.0.0.1", 0), Handler)
        secure = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        ports = [serve(plain), serve(secure), serve(ProxyServer(None)),
                 serve(ProxyServer(PROXY_USER))]
        print("READY http=%d https=%d proxy=%d authproxy=%d" % tuple(ports), flush=True)
        sys.stdin.read()


if __name__ == "__main__":
    main()
