"""The page proxy of a window that reads and writes talvoy-fakes' object storage itself.

The window sends every request of its page beyond loopback to TALVOY_TEST_PAGE_PROXY. This
proxy tunnels CONNECT requests for the hosts it maps (talvoy-fakes' object storage) to their
loopback ports and refuses everything else, so no page request reaches a production host:

    proxy = PageProxy(fakes_ready["connect_to"], hosts={"talvoy-media.r2.cloudflarestorage.com"})
    env["TALVOY_TEST_PAGE_PROXY"] = proxy.address
    Session(binary, env, accept_insecure_certs=True)   # the fake's certificate comes from its own authority
"""
import socket
import threading

OBJECT_STORAGE_HOST = "talvoy-media.r2.cloudflarestorage.com"


def _ports(connect_to, hosts):
    """{host: loopback port} for the `hosts` among talvoy-fakes' "HOST:443:127.0.0.1:PORT" mappings."""
    ports = {}
    for mapping in connect_to:
        host, port, address, target = mapping.split(":")
        if host in hosts and port == "443" and address == "127.0.0.1":
            ports[host] = int(target)
    return ports


def _pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class PageProxy:
    def __init__(self, connect_to, hosts=(OBJECT_STORAGE_HOST,)):
        self.ports = _ports(connect_to, set(hosts))
        self.refused = []  # the request lines it refused, for a test that wants to see them
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(32)
        self.address = f"http://127.0.0.1:{self._server.getsockname()[1]}"
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self._server.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 16384:
            chunk = client.recv(4096)
            if not chunk:
                client.close()
                return
            head += chunk
        line = head.split(b"\r\n", 1)[0].decode(errors="replace")
        parts = line.split(" ")
        host, _, port = (parts[1] if len(parts) == 3 else "").rpartition(":")
        if parts[0] != "CONNECT" or port != "443" or host not in self.ports:
            self.refused.append(line)
            client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            client.close()
            return
        upstream = socket.create_connection(("127.0.0.1", self.ports[host]))
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        rest = head.split(b"\r\n\r\n", 1)[1]
        if rest:
            upstream.sendall(rest)
        threading.Thread(target=_pump, args=(upstream, client), daemon=True).start()
        _pump(client, upstream)

    def close(self):
        self._server.close()
