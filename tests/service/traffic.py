"""What the test service sends on the wire, for the benchmarks' bytes per stored row, and
whether it compresses its answers as the real service does (gzip, when the client's
Accept-Encoding takes it). Python 3 standard library only."""

import gzip
import threading

# Smaller answers go out as they are: compressing them saves nothing worth the work.
SMALLEST_COMPRESSED = 256


class Traffic:
    def __init__(self):
        self.lock = threading.Lock()
        self.requests = 0  # data requests answered (control requests never count)
        self.bytes = 0  # bytes sent for them: status lines, headers and bodies
        self.gzip = True  # compress answers when the client takes gzip

    def reset(self):
        with self.lock:
            self.requests = self.bytes = 0
            self.gzip = True

    def status(self):
        """"<requests> <bytes>", for /_control/traffic."""
        with self.lock:
            return f"{self.requests} {self.bytes}\n"

    def count_request(self):
        with self.lock:
            self.requests += 1

    def count(self, size):
        with self.lock:
            self.bytes += size


class CountingWriter:
    """The handler's wfile, counting what goes out while `counting` says so."""

    def __init__(self, raw, traffic):
        self.raw, self.traffic, self.counting = raw, traffic, False

    def write(self, data):
        if self.counting:
            self.traffic.count(len(data))
        return self.raw.write(data)

    def flush(self):
        return self.raw.flush()

    def __getattr__(self, name):
        return getattr(self.raw, name)


def accepts_gzip(headers):
    """Whether a request's Accept-Encoding takes gzip (q=0 refuses it)."""
    for part in (headers.get("Accept-Encoding") or "").split(","):
        name, _, params = part.strip().partition(";")
        if name.strip().lower() in ("gzip", "*") and params.replace(" ", "") not in ("q=0", "q=0.0"):
            return True
    return False


def compressed(body):
    return gzip.compress(body, compresslevel=6)
