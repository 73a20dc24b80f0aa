#!/usr/bin/python3
"""A destination of the user's own for end-to-end tests: the independent server of the
destination tests (Python's standard library), answering uploads and deletions.

POST /upload takes a multipart picture in the field "file" and answers
{"url": BASE/i/N.png, "delete": BASE/del/N}; GET /del/N answers that picture N is deleted.
Each is written to RECORD as a line "upload N FILENAME" or "delete N". The server's base
address is written to BASE-FILE once it listens; it serves until it is ended.

usage: destination_server.py RECORD BASE-FILE
"""
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "hosts",
                                "destinations"))
from destination_upload_test import Server, multipart_parts  # noqa: E402

MAX_PICTURES = 50


def main():
    record_path, base_path = sys.argv[1], sys.argv[2]
    server = Server()
    lock = threading.Lock()
    count = [0]

    def record(line):
        with lock, open(record_path, "a") as f:
            f.write(line + "\n")

    def upload(h):
        parts = multipart_parts(h.server.requests[-1])
        file_name = parts.get("file", ("?",))[0]
        with lock:
            count[0] += 1
            n = count[0]
        record("upload %d %s" % (n, file_name))
        h.answer_json(200, {"url": "%s/i/%d.png" % (server.base, n),
                            "delete": "%s/del/%d" % (server.base, n)})

    def deletion(n):
        def answer(h):
            record("delete %d" % n)
            h.answer(200, b"Picture %d deleted." % n)
        return answer

    server.routes[("POST", "/upload")] = upload
    for n in range(1, MAX_PICTURES + 1):
        server.routes[("GET", "/del/%d" % n)] = deletion(n)
    with open(base_path + ".part", "w") as f:
        f.write(server.base + "\n")
    os.rename(base_path + ".part", base_path)
    threading.Event().wait()


if __name__ == "__main__":
    main()
