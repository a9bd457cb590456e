"""A local HTTPS update server for the program's updater (TALVOY_TEST_UPDATE_SERVER): it offers
version 99.0.0 of a random package whose signature is well formed but made by a key that is not
the configured one, so a download runs to its end and is then refused. It records the paths
it was asked for."""
import base64
import http.server
import json
import os
import ssl
import subprocess
import threading

UPDATE_HOST = "download.talvoy.app"
OFFERED_VERSION = "99.0.0"
PACKAGE = os.urandom(300_000)


def certificates(folder):
    """A certificate authority and a server certificate for the update host, made with openssl;
    answers the authority's file."""
    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "1", "-subj", "/CN=Talvoy test CA")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={UPDATE_HOST}")
    with open(os.path.join(folder, "san.txt"), "w") as f:
        f.write(f"subjectAltName=DNS:{UPDATE_HOST}\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "1", "-extfile", "san.txt")
    return os.path.join(folder, "ca.pem")


def stranger_signature():
    """A well-formed minisign signature by a key that is not the configured one."""
    line = base64.b64encode(b"ED" + os.urandom(8) + os.urandom(64)).decode()
    glob = base64.b64encode(os.urandom(64)).decode()
    return (f"untrusted comment: signature\n{line}\ntrusted comment: timestamp:1\n{glob}\n").encode()


def update_server(folder):
    """Starts the server with a certificate made in `folder`; `server.paths` lists what was asked
    for, `server.env` is the program's setting that points the updater at it."""
    ca_file = certificates(folder)
    latest = json.dumps({
        "version": OFFERED_VERSION, "notes": "Test release", "pub_date": "2026-12-01T10:00:00Z",
        "platforms": {f"linux-{os.uname().machine}": {
            "url": f"https://{UPDATE_HOST}/talvoy.zip",
            "signature": base64.b64encode(stranger_signature()).decode()}}}).encode()
    paths = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            paths.append(self.path)
            body = {"/latest.json": latest, "/talvoy.zip": PACKAGE}.get(self.path)
            self.send_response(200 if body is not None else 404)
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.paths = paths
    server.env = {"TALVOY_TEST_UPDATE_SERVER": f"{server.server_address[1]}:{ca_file}"}
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server
