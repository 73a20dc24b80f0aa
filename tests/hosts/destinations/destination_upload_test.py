#!/usr/bin/env python3
"""vimbra-upload with destinations of the user's own, against an independent HTTP server.

Each test imports a destination from a .sxcu file of its own with `--add-destination`, then runs
`vimbra-upload --host NAME picture.png` against a server of Python's standard library listening
on 127.0.0.1, and checks what the server received and what the program printed.

usage: destination_upload_test.py PATH-TO-vimbra-upload [unittest options]
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest

from destination_server import Server, multipart_parts, private_home

UPLOAD = None


class DestinationTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.stop)
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        home = self.home.name
        # No secret service: the machine's own must not see the tests' tokens.
        self.env = private_home(home, os.path.join(home, "run", "none"))
        self.picture = os.path.join(home, "work", "pic.png")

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
