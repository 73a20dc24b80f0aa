"""A small S3-compatible server for the tests, on 127.0.0.1: one bucket kept in memory, objects
put, looked up (HEAD) and deleted. Every request's Signature Version 4 is checked with
botocore's signer, an implementation independent of the client's: a wrong key id, region,
signature or a date too far off is refused as S3 refuses it."""
import datetime
import http.server
import re
import threading
import urllib.parse

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.compat import HTTPHeaders
from botocore.credentials import Credentials

AUTH = re.compile(r"AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]+)/s3/aws4_request, "
                  r"SignedHeaders=([a-z0-9;-]+), Signature=([0-9a-f]{64})$")


class Verifier(S3SigV4Auth):
    """botocore's S3 signer, signing exactly the headers the request names as signed."""

    def __init__(self, credentials, region, signed):
        super().__init__(credentials, "s3", region)
        self.signed = signed

    def headers_to_sign(self, request):
        headers = HTTPHeaders()
        for name in self.signed:
            headers[name] = request.headers.get(name, "")
        return headers


def error(handler, status, code, message):
    handler.server.refusals.append(code)
    body = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>%s</Code>"
            "<Message>%s</Message></Error>" % (code, message)).encode()
    handler.send_response(status)
    handler.send_header("Content-Type", "application/xml")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    if handler.command != "HEAD":
        handler.wfile.write(body)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def verified(self, server):
        match = AUTH.match(self.headers.get("Authorization", ""))
        if not match:
            return error(self, 403, "AccessDenied", "no Signature Version 4")
        key_id, day, region, signed, signature = match.groups()
        if key_id != server.key_id:
            return error(self, 403, "InvalidAccessKeyId", "unknown key id")
        if region != server.region:
            return error(self, 400, "AuthorizationHeaderMalformed",
                         "the region '%s' is wrong; expecting '%s'" % (region, server.region))
        stamp = self.headers.get("X-Amz-Date", "")
        try:
            when = datetime.datetime.strptime(stamp, "%Y%m%dT%H%M%SZ").replace(
                tzinfo=datetime.timezone.utc)
        except ValueError:
            return error(self, 403, "AccessDenied", "no valid X-Amz-Date")
        if abs(datetime.datetime.now(datetime.timezone.utc) - when) > datetime.timedelta(
                minutes=15) or day != stamp[:8]:
            return error(self, 403, "RequestTimeTooSkewed", "the date is too far off")
        names = signed.split(";")
        if "host" not in names or "x-amz-date" not in names:
            return error(self, 403, "AccessDenied", "host and x-amz-date must be signed")
        headers = {name: self.headers.get(name, "") for name in names}
        request = AWSRequest(method=self.command, url="http://%s%s" % (
            self.headers["Host"], self.path), headers=headers)
        request.context["timestamp"] = stamp
        verifier = Verifier(Credentials(server.key_id, server.secret), server.region, names)
        canonical = verifier.canonical_request(request)
        expected = verifier.signature(verifier.string_to_sign(request, canonical), request)
        if expected != signature:
            return error(self, 403, "SignatureDoesNotMatch", "the signature does not match")
        return True

    def object_key(self, server):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        host = self.headers.get("Host", "").split(":")[0]
        if host == server.bucket + ".localhost":
            return path[1:]
        bucket, _, key = path[1:].partition("/")
        return key if bucket == server.bucket else None

    def handle_one(self):
        server = self.server
        body = b""
        if self.command == "PUT":
            length = int(self.headers.get("Content-Length") or 0)
            if server.drop_after:
                self.rfile.read(min(length, server.drop_after))
                self.close_connection = True
                return
            body = self.rfile.read(length)
            if len(body) != length:  # the client went away: S3 keeps nothing of it
                self.close_connection = True
                return
        server.requests.append((self.command, self.path, dict(self.headers)))
        if self.verified(server) is not True:
            return
        key = self.object_key(server)
        if not key:
            return error(self, 404, "NoSuchBucket", "no such bucket")
        with server.lock:
            there = key in server.objects
            if self.command == "PUT":
                if there and self.headers.get("If-None-Match") == "*":
                    return error(self, 412, "PreconditionFailed", "the key is taken")
                server.objects[key] = {"body": body, "type": self.headers.get("Content-Type"),
                                       "acl": self.headers.get("x-amz-acl")}
                status = 200
            elif self.command == "HEAD":
                status = 200 if there and key not in server.hidden else 404
            elif self.command == "DELETE":
                server.objects.pop(key, None)
                status = 204
            else:
                return error(self, 405, "MethodNotAllowed", "not here")
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_PUT = do_HEAD = do_DELETE = do_GET = handle_one


class S3Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, key_id, secret, region, bucket):
        super().__init__(("127.0.0.1", 0), Handler)
        self.key_id, self.secret, self.region, self.bucket = key_id, secret, region, bucket
        self.objects = {}
        self.hidden = set()  # keys HEAD does not find, as if put meanwhile by someone else
        self.drop_after = 0  # hang up without an answer after this many bytes of a PUT
        self.requests = []
        self.refusals = []  # the error codes answered
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def endpoint(self):
        return "http://127.0.0.1:%d" % self.server_address[1]

    def stop(self):
        self.shutdown()
        self.server_close()
