"""Misbehaving pages for the window's tests, on 127.0.0.1 at a port the system picks.

/stall  announces 10 bytes, sends 3, then holds the connection for 60 s
/drip   a chunked body of one byte every 50 ms for 60 s (no size announced)
/part   announces 100000 bytes of an article page, sends its title and first paragraph, then
        holds the connection for 60 s
/late   an article page ("迟到的页面", text "晚到的正文"), after half a second
/cut    announces 1000 bytes of an article page, sends 100, then closes
else    404 with a small page that has no article
"""
import http.server
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        try:
            self.serve()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve(self):
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            time.sleep(60)
        elif self.path == "/drip":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for _ in range(1200):
                self.wfile.write(b"1\r\nx\r\n")
                self.wfile.flush()
                time.sleep(0.05)
            self.wfile.write(b"0\r\n\r\n")
        elif self.path == "/part":
            page = ("<html><head><meta charset=\"utf-8\"><title>半页</title></head><body>"
                    "<div id=\"artContent\"><p>第一段</p>").encode()
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(page)
            self.wfile.flush()
            time.sleep(60)
        elif self.path == "/late":
            time.sleep(0.5)
            body = ("<html><head><meta charset=\"utf-8\"><title>迟到的页面</title></head><body>"
                    "<div id=\"artContent\">晚到的正文</div></body></html>").encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path == "/cut":
            page = b"<title>cut</title><p>" + b"x" * 200
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(page[:100])
            self.wfile.flush()
            self.close_connection = True
        else:
            body = b"<title>Not Found</title><p>nothing here</p>"
            self.send_response(404, "Not Found")
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(f"Serving HTTP on 127.0.0.1 port {server.server_address[1]}", flush=True)
server.serve_forever()
