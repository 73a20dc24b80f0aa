#!/usr/bin/env python3
"""A pyftpdlib FTP server for the tests: one user, one folder, explicit TLS when given a
certificate. Prints "ready" once it listens.

usage: ftp_server.py PORT ROOT USER PASSWORD PERMISSIONS [CERTFILE KEYFILE]
With FTP_DROP_AFTER=N in the environment, the server hangs up on a client (control and data
connection) once it has received N bytes of a file.
"""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler

DROP_AFTER = int(os.environ.get("FTP_DROP_AFTER", "0"))


def dropping(base):
    """base, hanging up once DROP_AFTER bytes of a file came in."""

    class Dropping(base):
        def handle_read_event(self):
            super().handle_read_event()
            if DROP_AFTER and self.tot_bytes_received >= DROP_AFTER:
                self.cmd_channel.close()

    return Dropping
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password, perm = sys.argv[1:6]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=perm)
    handler = FTPHandler
    handler.dtp_handler = dropping(DTPHandler)
    if len(sys.argv) > 6:
        from OpenSSL import SSL
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # curl starts TLS on a passive data connection as soon as it connects, before the
            # command that uses it: keep reading the handshake instead of taking the early
            # bytes for a hang-up.
            def readable(self):
                return self._ssl_accepting or super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = dropping(DataHandler)
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(sys.argv[6])
        context.use_privatekey_file(sys.argv[7])
        # Clients resume the control connection's session on data connections, as most FTPS
        # servers require.
        context.set_session_id(b"vimbra-tests")
        handler.ssl_context = context
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer(("127.0.0.1", int(port)), handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
