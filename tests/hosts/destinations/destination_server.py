#!/usr/bin/env python3
"""An independent HTTP server for the tests of destinations, of Python's standard library only.

Imported by the tests, which set its routes; or run on its own (`destination_server.py serve`),
when it prints "port N" and then one JSON line for each request it takes, and answers an upload
to /upload (any method) with {"data": {"link": ..., "delete": ...}} pointing back at itself.
"""
import email.parser
import email.policy
import http.server
import json
import os
import sys
import threading
import urllib.parse
import zlib
import struct


def tiny_png():
    """A 2x2 RGB picture."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + b"\xff\x00\x00" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        self.server.requests.append(
            {"method": self.command, "path": url.path, "query": urllib.parse.parse_qs(url.query),
             "headers": self.headers, "body": body})
        route = self.server.routes.get((self.command, url.path))
        if route is None:
            self.answer(404, b"no such page")
        else:
            route(self)

    do_GET = do_POST = do_PUT = do_PATCH = handle_any

    def answer(self, status, body, content_type="text/plain", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def answer_json(self, status, value, headers=()):
        self.answer(status, json.dumps(value).encode(), "application/json", headers)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.routes = {}
        self.requests = []
        self.release = threading.Event()  # ends answers that are held back
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def handle_error(self, request, client_address):
        # The client hanging up on an answer it refuses to read whole (one over the size cap)
        # is part of the tests.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)

    @property
    def base(self):
        return "http://127.0.0.1:%d" % self.server_address[1]

    def stop(self):
        self.release.set()
        self.shutdown()
        self.server_close()


def multipart_parts(request):
    """The parts of a multipart/form-data body: {name: (filename, content type, bytes)}."""
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + request["headers"]["Content-Type"].encode() + b"\r\n\r\n"
        + request["body"])
    parts = {}
    for part in message.iter_parts():
        parts[part.get_param("name", header="content-disposition")] = (
            part.get_filename(), part.get_content_type(), part.get_payload(decode=True))
    return parts


def private_home(home, bus_socket):
    """Folders of a user's own under home (config, data, run, work) and the environment that
    points the programs at them, on the session bus at bus_socket (which need not exist), with
    no proxy; the picture the tests upload is home/work/pic.png."""
    for sub in ("config", "data", "run", "work"):
        os.makedirs(os.path.join(home, sub), mode=0o700)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"), XDG_RUNTIME_DIR=os.path.join(home, "run"),
               QT_QPA_PLATFORM="offscreen", DBUS_SESSION_BUS_ADDRESS="unix:path=" + bus_socket)
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                 "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"):
        env.pop(name, None)
    with open(os.path.join(home, "work", "pic.png"), "wb") as f:
        f.write(tiny_png())
    return env


def serve_uploads():
    server = Server()

    def upload(h):
        print(json.dumps({"method": h.command, "path": h.path,
                          "headers": {k.lower(): v for k, v in h.headers.items()}}), flush=True)
        h.answer_json(200, {"data": {"link": server.base + "/i/test.png",
                                     "delete": server.base + "/d/test"}})

    for method in ("POST", "PUT", "PATCH"):
        server.routes[(method, "/upload")] = upload
    print("port %d" % server.server_address[1], flush=True)
    # Until whoever started it closes its standard input.
    sys.stdin.read()
    server.stop()


if __name__ == "__main__" and sys.argv[1:] == ["serve"]:
    serve_uploads()
