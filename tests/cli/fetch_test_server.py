# The pages quireon-fetch's tests fetch, on 127.0.0.1 (the port is printed first). Serves the
# folder given as argv[1], and:
#   /echo...            an article listing the request it got (also when reached as a proxy)
#   /redirect           302 to /gbk.html
#   /slow               the folder's slow.html after 3 s
#   /status/NNN         an article page with status NNN
#   /cut                announces 100,000 bytes, sends 1,000 and closes
#   /flaky/KEY          503 with Retry-After: 1 twice per KEY, then an article
#   /count/KEY?ms=N     an article after N ms, counting requests in flight per KEY;
#   /most/KEY           an article whose text is the most in flight at once for KEY
#   /delay/NAME?ms=N    an article titled NAME after N ms
#   /big?mb=N           an article of N MB, sent in 64 KiB pieces 20 ms apart
#   /cookie             an article setting the cookie sid=abc
import html, http.server, sys, threading, time, urllib.parse

root = sys.argv[1]
lock = threading.Lock()
flaky = {}
in_flight = {}
most = {}


def article(title, text):
    return ("<html><head><meta charset=\"utf-8\"><title>" + html.escape(title) + "</title></head>"
            "<body><div id=artContent>" + text + "</div></body></html>").encode("utf-8")


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def send_page(self, data, status=200, headers=(), content_type="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def echo(self):
        length = int(self.headers.get("Content-Length") or 0)
        lines = [self.command + " " + self.path]
        lines += [name + ": " + value for name, value in self.headers.items()]
        lines.append("body=" + self.rfile.read(length).decode("latin-1"))
        page = ("<html><head><title>echo</title></head><body><div id=artContent>"
                + "<br>".join(html.escape(line) for line in lines) + "</div></body></html>")
        # The bytes as they came, read in the site's default encoding.
        self.send_page(page.encode("latin-1"), content_type="text/html")

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        if self.path.startswith("http://") or path.startswith("/echo"):
            return self.echo()
        if path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/gbk.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/slow":
            time.sleep(3)
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            return self.send_page(article("status", "code " + str(code)), status=code)
        if path == "/cut":
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(article("cut", "x" * 900)[:1000])
            self.wfile.flush()
            self.close_connection = True
            return
        if path.startswith("/flaky/"):
            with lock:
                flaky[path] = flaky.get(path, 0) + 1
                tries = flaky[path]
            if tries <= 2:
                return self.send_page(b"busy", status=503, headers=[("Retry-After", "1")])
            return self.send_page(article("flaky", "try " + str(tries)))
        if path.startswith("/count/"):
            key = path[len("/count/"):]
            with lock:
                in_flight[key] = in_flight.get(key, 0) + 1
                most[key] = max(most.get(key, 0), in_flight[key])
            time.sleep(int(query.get("ms", ["0"])[0]) / 1000)
            with lock:
                in_flight[key] -= 1
            return self.send_page(article(key, "counted"))
        if path.startswith("/most/"):
            with lock:
                value = most.get(path[len("/most/"):], 0)
            return self.send_page(article("most", str(value)))
        if path.startswith("/delay/"):
            time.sleep(int(query.get("ms", ["0"])[0]) / 1000)
            return self.send_page(article(path[len("/delay/"):], "after " + query.get("ms", ["0"])[0] + " ms"))
        if path == "/big":
            data = article("big", ("line of the big article\n" * 43690) * int(query.get("mb", ["1"])[0]))
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for start in range(0, len(data), 65536):
                self.wfile.write(data[start:start + 65536])
                time.sleep(0.02)
            return
        if path == "/cookie":
            return self.send_page(article("cookie", "set"), headers=[("Set-Cookie", "sid=abc; Path=/")])
        return super().do_GET()

    do_POST = do_PUT = echo


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
