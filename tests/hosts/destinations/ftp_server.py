#!/usr/bin/env python3
"""A pyftpdlib FTP server for the tests: one user, one folder, explicit TLS when given a
certificate. Prints "ready" once it listens.

usage: ftp_server.py PORT ROOT USER PASSWORD PERMISSIONS [CERTFILE KEYFILE]
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port, root, user, password, perm = sys.argv[1:6]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=perm)
    handler = FTPHandler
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
        handler.dtp_handler = DataHandler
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
