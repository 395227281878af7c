"""Serves one folder for every host name, over https and plain http on one port.

The browser maps every test host name to this port, so a page's own origin, a
frame of another site and an http page all reach the same files, each under the
host name the browser asked for. A connection whose first byte opens a TLS
handshake gets https with a throwaway certificate; anything else, plain http.
"""
import http.server
import os
import socket
import ssl
import subprocess
import threading

TLS_HANDSHAKE = 0x16


def make_certificate(folder):
    """A self-signed certificate made for this run; the browser is told to accept it."""
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=page-runner", "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every run sees the files as they are now.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        self.server.requested.add(self.path.split("?", 1)[0])
        super().do_GET()


class SiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, folder, work):
        self.folder = folder
        self.requested = set()
        cert, key = make_certificate(work)
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(cert, key)
        super().__init__(("127.0.0.1", 0), lambda *a: Handler(*a, directory=folder))

    def get_request(self):
        conn, address = self.socket.accept()
        conn.settimeout(10)
        try:
            first = conn.recv(1, socket.MSG_PEEK)
        except OSError:
            first = b""
        if first and first[0] == TLS_HANDSHAKE:
            conn = self.tls.wrap_socket(conn, server_side=True, do_handshake_on_connect=False)
        return conn, address

    def handle_error(self, request, client_address):
        pass  # a browser dropping a connection is no news

    @property
    def port(self):
        return self.server_address[1]

    def start(self):
        threading.Thread(target=self.serve_forever, daemon=True).start()
        return self
