"""A broken and hostile HTTP server for the web request tests: each path misbehaves in one way.

It writes its responses byte by byte over plain sockets, so nothing tidies them up. It listens
on 127.0.0.1 on a port the system picks, prints one line  READY port=PORT  once it is up, and
exits when its standard input closes, so it never outlives the test that started it.
"""

import gzip
import socket
import sys
import threading
import time
import urllib.parse


def head(status="HTTP/1.1 200 OK", lines=(), length=None):
    block = status + "\r\n" + "".join(line + "\r\n" for line in lines)
    if length is not None:
        block += "Content-Length: %d\r\n" % length
    return (block + "\r\n").encode("latin-1")


def send_forever(connection, piece, pause=0.0):
    """Sends `piece` again and again until the client goes away."""
    try:
        while True:
            connection.sendall(piece)
            if pause:
                time.sleep(pause)
    except OSError:
        pass


def respond(connection, target):
    url = urllib.parse.urlsplit(target)
    query = dict(urllib.parse.parse_qsl(url.query))
    path = url.path
    if path == "/huge-header":
        # Lines of 1,000 bytes up to `size` bytes of header block.
        size = int(query.get("size", 1 << 20))
        filler = "x" * 980
        lines = ["X-Filler-%06d: %s" % (i, filler) for i in range(size // 1000)]
        connection.sendall(head(lines=lines, length=2) + b"ok")
    elif path == "/endless-header":
        connection.sendall(b"HTTP/1.1 200 OK\r\n")
        send_forever(connection, b"X-More: " + b"y" * 1000 + b"\r\n")
    elif path == "/many-cookies":
        count = int(query.get("count", 100000))
        lines = ["Set-Cookie: c%d=%d; Path=/" % (i, i) for i in range(count)]
        connection.sendall(head(lines=lines, length=2) + b"ok")
    elif path == "/no-reason":
        connection.sendall(b"HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello")
    elif path == "/endless":
        connection.sendall(head(lines=["Connection: close"]))
        send_forever(connection, b"z" * (1 << 20))
    elif path == "/endless-chunked":
        connection.sendall(head(lines=["Transfer-Encoding: chunked"]))
        send_forever(connection, b"100000\r\n" + b"z" * 0x100000 + b"\r\n")
    elif path == "/drip":
        # One byte a second, for ever: never silent for a whole timeout.
        connection.sendall(head(lines=["Connection: close"]))
        send_forever(connection, b"d", pause=1.0)
    elif path == "/drip-header":
        connection.sendall(b"HTTP/1.1 200 OK\r\n")
        send_forever(connection, b"X-Slow: 1\r\n", pause=0.5)
    elif path == "/loop-a":
        connection.sendall(head("HTTP/1.1 302 Found", ["Location: /loop-b", "Set-Cookie: a=1"], 0))
    elif path == "/loop-b":
        connection.sendall(head("HTTP/1.1 302 Found", ["Location: /loop-a", "Set-Cookie: b=2"], 0))
    elif path == "/redirect":
        connection.sendall(head("HTTP/1.1 302 Found", ["Location: " + query["to"]], 0))
    elif path == "/status-then-close":
        connection.sendall(b"HTTP/1.1 200 OK\r\n")
    elif path == "/bad-gzip":
        data = b"\x1f\x8b\x08\x00garbage, not deflate data at all" * 4
        connection.sendall(head(lines=["Content-Encoding: gzip"], length=len(data)) + data)
    elif path == "/cut-gzip":
        data = gzip.compress(b"<p>" + b"compressed page " * 1000 + b"</p>")[:200]
        connection.sendall(head(lines=["Content-Encoding: gzip"], length=len(data)) + data)
    elif path == "/gzip-bomb":
        # 8 MiB of one tag in about 8 KB: far past what a page compresses to.
        data = gzip.compress(b"<p>" * (8 << 18), 9)
        connection.sendall(head(lines=["Content-Encoding: gzip"], length=len(data)) + data)
    elif path == "/failure-status":
        # A status line that reads like the request's own failure message.
        body = b"<p>delivered</p>"
        status = "HTTP/1.1 711 " + "发送请求失败!".encode("gbk").decode("latin-1")
        connection.sendall(head(status, length=len(body)) + body)
    elif path == "/long-charset":
        name = "x" * 5000
        where = query.get("in", "header")
        content_type = "text/html; charset=" + name if where == "header" else "text/html"
        body = b"<html><head>"
        if where == "meta":
            body += b'<meta charset="' + name.encode() + b'">'
        body += b"<title>\xb1\xea\xcc\xe2</title></head><body>\xd6\xd0\xce\xc4</body></html>"
        connection.sendall(head(lines=["Content-Type: " + content_type], length=len(body)) + body)
    elif path == "/nested":
        count = int(query.get("count", 100000))
        body = (b"<html><body>" + b"<div>" * count + b'<p id="artContent">deep</p>'
                + b"</div>" * count + b"</body></html>")
        connection.sendall(head(lines=["Content-Type: text/html"], length=len(body)) + body)
    else:
        connection.sendall(head("HTTP/1.1 404 Not Found", length=0))


def serve_connection(connection):
    with connection:
        try:
            request = b""
            while b"\r\n\r\n" not in request and len(request) < 65536:
                data = connection.recv(4096)
                if not data:
                    return
                request += data
            target = request.split(b"\r\n", 1)[0].split(b" ")[1].decode("latin-1")
            respond(connection, target)
            connection.shutdown(socket.SHUT_WR)
        except (OSError, IndexError):
            pass


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)

    def accept_forever():
        while True:
            connection, _ = listener.accept()
            connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            threading.Thread(target=serve_connection, args=(connection,), daemon=True).start()

    threading.Thread(target=accept_forever, daemon=True).start()
    print("READY port=%d" % listener.getsockname()[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
