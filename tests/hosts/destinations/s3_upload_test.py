#!/usr/bin/env python3
"""vimbra-upload with an S3 destination, against a small S3 server of the tests that checks
every request's Signature Version 4 with botocore's signer (s3_server.py).

usage: s3_upload_test.py PATH-TO-vimbra-upload PATH-TO-destination_probe
       [unittest options]
"""
import sys
import unittest

from storage_support import ProgramTest

try:
    from s3_server import S3Server
except ImportError:
    S3Server = None

KEY_ID, SECRET, REGION = "AKIDTESTS3", "s3cr3t/with+signs", "eu-test-1"


@unittest.skipUnless(S3Server, "botocore (python3-botocore) is not installed")
class S3Test(ProgramTest):
    def setUp(self):
        super().setUp()
        self.server = S3Server(KEY_ID, SECRET, REGION, "pics")
        self.addCleanup(self.server.stop)

    def add_s3(self, query="", secret=SECRET, region=REGION, endpoint=None):
        env = dict(self.env, VIMBRA_DESTINATION_KEY_ID=KEY_ID, VIMBRA_DESTINATION_SECRET=secret)
        return self.add("s3://pics/shots/?endpoint=%s&region=%s%s" % (
            endpoint or self.server.endpoint, region, query), env=env)

    def test_signed_put_with_acl(self):
        result = self.run_upload("--host", self.add_s3("&acl=public-read"), self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "https://pics.example/shots/pic.png\n")
        stored = self.server.objects["shots/pic.png"]
        self.assertIn(stored["body"][:4], (b"\x89PNG", b"\xff\xd8\xff\xe0"))
        self.assertIn(stored["type"], ("image/png", "image/jpeg"))
        self.assertEqual(stored["acl"], "public-read")
        (put,) = [r for r in self.server.requests if r[0] == "PUT"]
        self.assertEqual(put[2].get("If-None-Match"), "*")
        self.assertNotIn(SECRET, result.stderr)

    def test_virtual_hosted_addressing(self):
        endpoint = "http://localhost:%d" % self.server.server_address[1]
        result = self.run_upload("--host", self.add_s3("&style=virtual", endpoint=endpoint),
                                 self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("shots/pic.png", self.server.objects)
        self.assertTrue(self.server.requests[-1][2]["Host"].startswith("pics.localhost:"))

    def test_a_taken_key_keeps_its_object(self):
        # Taken before the upload looks (HEAD finds it), and taken between the look and the PUT
        # (only If-None-Match finds it): either way the picture gets a random name.
        for hidden in (False, True):
            with self.subTest(found_by="If-None-Match" if hidden else "HEAD"):
                self.server.objects = {"shots/pic.png": {"body": b"mine", "type": None,
                                                         "acl": None}}
                self.server.hidden = {"shots/pic.png"} if hidden else set()
                result = self.run_upload("--host", self.add_s3(), self.picture)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.server.objects["shots/pic.png"]["body"], b"mine")
                (other,) = [k for k in self.server.objects if k != "shots/pic.png"]
                self.assertRegex(other, r"^shots/[A-Za-z0-9]{16}\.png$")
                self.assertEqual(result.stdout, "https://pics.example/" + other + "\n")

    def test_delete_from_host_removes_the_object(self):
        name = self.add_s3()
        result = self.run_upload("--host", name, self.picture)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.stored_as(result), "shots/pic.png")
        deleted = self.delete(name, "shots/pic.png")
        self.assertEqual(deleted.returncode, 0, deleted.stderr)
        self.assertEqual(self.server.objects, {})
        self.assertEqual(self.server.requests[-1][0], "DELETE")

    def test_cancelled_upload_stores_nothing(self):
        cancelled = self.cancel_upload(self.add_s3())
        self.assertEqual(cancelled.returncode, 0, cancelled.stderr)
        self.assertEqual(self.server.objects, {})

    def test_a_server_that_hangs_up_midway_stores_nothing(self):
        self.server.drop_after = 256 * 1024
        name = self.add_s3()
        result = self.probe_upload(name)
        self.assertEqual(result.returncode, 1)
        self.assertIn("The connection to the storage broke off", result.stderr)
        self.assertEqual(self.server.objects, {})

    def test_refusals_are_clear_and_store_nothing(self):
        # The look-up (HEAD) is the first request: its answer has no body, so the message
        # names the likely causes.
        cases = [
            ({"secret": "not the secret"}, "SignatureDoesNotMatch", "access denied"),
            ({"region": "us-elsewhere-2"}, "AuthorizationHeaderMalformed", "the region"),
        ]
        for settings, code, text in cases:
            with self.subTest(code=code):
                self.server.refusals = []
                result = self.run_upload("--host", self.add_s3(**settings), self.picture)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.server.refusals, [code])
                self.assertIn(text, result.stderr)
                self.assertNotIn("not the secret", result.stderr)
                self.assertEqual(self.server.objects, {})

if __name__ == "__main__":
    ProgramTest.upload = sys.argv.pop(1)
    ProgramTest.probe = sys.argv.pop(1)
    unittest.main()
