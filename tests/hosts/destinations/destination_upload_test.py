#!/usr/bin/env python3
"""vimbra-upload with destinations of the user's own, against an independent HTTP server.

Each test imports a destination from a .sxcu file of its own with `--add-destination`, then runs
`vimbra-upload --host NAME picture.png` against a server of Python's standard library listening
on 127.0.0.1, and checks what the server received and what the program printed.

usage: destination_upload_test.py PATH-TO-vimbra-upload [unittest options]
"""
import email.parser
import email.policy
import http.server
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

from storage_support import tiny_png

UPLOAD = None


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


class DestinationTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.stop)
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        home = self.home.name
        for sub in ("config", "data", "run", "work"):
            os.makedirs(os.path.join(home, sub), mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                        XDG_DATA_HOME=os.path.join(home, "data"),
                        XDG_RUNTIME_DIR=os.path.join(home, "run"), QT_QPA_PLATFORM="offscreen")
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy"):
            self.env.pop(name, None)
        self.picture = os.path.join(home, "work", "pic.png")
        with open(self.picture, "wb") as f:
            f.write(tiny_png())

    def run_upload(self, *args):
        return subprocess.run([UPLOAD, *args], env=self.env, capture_output=True, text=True,
                              timeout=120)

    def add(self, description):
        path = os.path.join(self.home.name, "work", "d.sxcu")
        with open(path, "w") as f:
            f.write(json.dumps(description) if isinstance(description, dict) else description)
        return self.run_upload("--add-destination", path)

    def upload_with(self, description):
        added = self.add(description)
        self.assertEqual(added.returncode, 0, added.stderr)
        name = added.stdout.strip()
        return self.run_upload("--host", name, self.picture)

    def sent_picture(self, data):
        # The picture goes as it is or re-encoded by the preparation; either way a picture.
        self.assertTrue(data.startswith(b"\x89PNG") or data.startswith(b"\xff\xd8"), data[:8])

    def new_format(self, **fields):
        d = {"Version": "15.0.0", "DestinationType": "ImageUploader",
             "RequestMethod": "POST", "RequestURL": self.server.base + "/upload",
             "Body": "MultipartFormData", "FileFormName": "image"}
        d.update(fields)
        return d

    # --- answers that work -----------------------------------------------------------------

    def test_multipart_with_token_answers_json(self):
        def upload(h):
            if h.headers.get("Authorization") != "Bearer s3cret":
                return h.answer_json(401, {"error": "who are you"})
            h.answer_json(200, {"data": {"link": "https://img.example/a.png",
                                         "delete": "https://img.example/del/a"}})

        self.server.routes[("POST", "/upload")] = upload
        result = self.upload_with(self.new_format(
            Name="Token host", Headers={"Authorization": "Bearer s3cret"},
            Parameters={"key": "a b&c"}, Arguments={"album": "{filename}", "plain": "x"},
            URL="{json:data.link}", DeletionURL="{json:data.delete}",
            ErrorMessage="{json:error}"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://img.example/a.png\n")
        self.assertIn("Deletion address: https://img.example/del/a", result.stderr)
        (request,) = self.server.requests
        self.assertEqual(request["query"], {"key": ["a b&c"]})
        self.assertTrue(request["headers"]["Content-Type"].startswith("multipart/form-data"))
        parts = multipart_parts(request)
        self.assertEqual(parts["plain"][2], b"x")
        file_name, content_type, data = parts["image"]
        self.assertEqual(parts["album"][2].decode(), file_name)
        self.assertIn(content_type, ("image/png", "image/jpeg"))
        self.sent_picture(data)

    def test_raw_put_answers_plain_text(self):
        self.server.routes[("PUT", "/files/up")] = lambda h: h.answer(
            201, b"https://files.example/pic.png\n")
        result = self.upload_with({
            "Version": "14.0.0", "DestinationType": "FileUploader", "RequestMethod": "PUT",
            "RequestURL": self.server.base + "/files/up", "Body": "Binary"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://files.example/pic.png\n")
        (request,) = self.server.requests
        self.assertEqual(request["method"], "PUT")
        self.assertIn(request["headers"]["Content-Type"], ("image/png", "image/jpeg"))
        self.sent_picture(request["body"])

    def test_older_form_answers_html_read_by_regex(self):
        self.server.routes[("POST", "/upload.php")] = lambda h: h.answer(
            200, b'<html><a class="x" href="https://old.example/v/1.png">view</a></html>',
            "text/html")
        result = self.upload_with({
            "Name": "Old host", "DestinationType": "ImageUploader", "RequestType": "POST",
            "RequestURL": self.server.base + "/upload.php", "FileFormName": "upfile",
            "Arguments": {"submit": "Upload"}, "RegexList": ['href="(https?://[^"]+)"'],
            "URL": "$regex:1,1$"})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://old.example/v/1.png\n")
        parts = multipart_parts(self.server.requests[0])
        self.assertEqual(parts["submit"][2], b"Upload")
        self.sent_picture(parts["upfile"][2])

    def test_xml_answer(self):
        self.server.routes[("POST", "/upload")] = lambda h: h.answer(
            200, b'<?xml version="1.0"?><rsp stat="ok"><image id="7" '
                 b'url="https://x.example/7.png"/></rsp>', "application/xml")
        result = self.upload_with(self.new_format(URL="{xml:/rsp/image/@url}"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://x.example/7.png\n")

    def test_redirect_is_followed(self):
        self.server.routes[("POST", "/upload")] = lambda h: h.answer(
            303, b"", headers=[("Location", "/done?id=9")])
        self.server.routes[("GET", "/done")] = lambda h: h.answer_json(
            200, {"url": "https://r.example/9.png"}, headers=[("X-Id", "nine")])
        # The address the answer came from and its headers are the final answer's.
        result = self.upload_with(self.new_format(URL="{responseurl}&h={header:X-Id}"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, self.server.base + "/done?id=9&h=nine\n")
        self.assertEqual([(r["method"], r["path"]) for r in self.server.requests],
                         [("POST", "/upload"), ("GET", "/done")])

    # --- failures ---------------------------------------------------------------------------

    def assert_fails(self, result, *messages):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")
        for message in messages:
            self.assertIn(message, result.stderr)

    def test_refusals_and_broken_answers(self):
        def drop(h):
            h.close_connection = True
            h.connection.shutdown(socket.SHUT_RDWR)

        def hold(h):
            self.server.release.wait(60)

        routes = {
            "json-error": (lambda h: h.answer_json(403, {"error": "quota exceeded"}),
                           ["The host refused the picture: quota exceeded (HTTP status 403)"]),
            "server-error": (lambda h: h.answer(502, b"<h1>Bad gateway</h1>", "text/html"),
                             ["The host refused the picture (HTTP status 502)"]),
            "dropped": (drop, ["broke off"]),
            "slow": (hold, ["did not answer in time"]),
            "ftp-redirect": (lambda h: h.answer(302, b"", headers=[("Location", "ftp://127.0.0.1/x")]),
                             ["redirected"]),
            "scheme": (lambda h: h.answer_json(200, {"link": "javascript:alert(1)"}),
                       ["not a web address"]),
            "newline": (lambda h: h.answer_json(200, {"link": "https://a.example/x\nEvil: 1"}),
                        ["not a web address"]),
            "too-large": (lambda h: h.answer_json(200, {"link": "https://a.example/",
                                                        "pad": "x" * (1024 * 1024)}),
                          ["larger than 1 MB"]),
            "nothing": (lambda h: h.answer_json(200, {"other": 1}), ["answered no address"]),
        }
        # Stalled transfers fail after one second here instead of a minute.
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "VimbraUploader")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "VimbraUploader.conf"), "w") as f:
            f.write("[Destinations]\nStallSeconds=1\n")
        for path, (route, messages) in routes.items():
            with self.subTest(path):
                self.server.routes[("POST", "/" + path)] = route
                description = self.new_format(Name=path, URL="{json:link}",
                                              ErrorMessage="{json:error}")
                description["RequestURL"] = self.server.base + "/" + path
                self.assert_fails(self.upload_with(description), *messages)
        self.assertEqual({r["path"] for r in self.server.requests},
                         {"/" + path for path in routes})

    def test_unknown_host_name(self):
        result = self.run_upload("--host", "nowhere", self.picture)
        self.assertEqual(result.returncode, 2)
        self.assertIn('unknown host "nowhere"', result.stderr)

    # --- import ----------------------------------------------------------------------------

    def test_refused_description_keeps_nothing(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "VimbraUploader", "destinations")
        for description, reason in [
                ("{not json", "invalid JSON"),
                (self.new_format(Body="JSON", Data='{"a":1}'), "not a picture upload"),
                (self.new_format(RequestURL="ftp://127.0.0.1/"), "not an http or https"),
                (self.new_format(URL="{jason:link}"), "unknown syntax")]:
            with self.subTest(reason):
                result = self.add(description)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, "")
                self.assertIn(reason, result.stderr)
        self.assertFalse(os.path.exists(folder) and os.listdir(folder))
        self.assertEqual(self.run_upload("--destinations").stdout, "")

    def test_names_are_unique_and_listed(self):
        names = [self.add(self.new_format(Name=n)).stdout.strip()
                 for n in ("Mine", "Mine", "korvel")]
        self.assertEqual(names, ["Mine", "Mine (2)", "korvel (2)"])
        plain = self.add({"DestinationType": "ImageUploader", "FileFormName": "f",
                          "RequestURL": "https://upload.example.org/api"})
        self.assertEqual(plain.stdout, "upload.example.org\n")
        listed = self.run_upload("--destinations")
        self.assertEqual(listed.returncode, 0)
        self.assertEqual(listed.stdout.splitlines(),
                         ["korvel (2)", "Mine", "Mine (2)", "upload.example.org"])


if __name__ == "__main__":
    UPLOAD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
