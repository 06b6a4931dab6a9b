"""A stand-in for the request quota of the real data service, for durv_service.py.

The real service counts the requests of each API key per window (an hour) and says on every
answer how many it still takes: X-RateLimit-Limit, X-RateLimit-Remaining (and, as many
gateways do, X-RateLimit-Reset: the seconds until the window ends). Once the budget is spent
it refuses with 429 and a Retry-After of the seconds left in the window; a refused request
is not counted.

The window is in real seconds, and the headers count them as the real service's do, so that a
client's clock and the answers agree (a short window, window=2, makes a drill of the pacing;
tests open the next window with a control request instead of waiting for it).

Each key's window starts with its first request ("-" is the key of requests without one).
Python 3 standard library only.
"""

import math
import threading
import time


class Quota:
    def __init__(self):
        self.lock = threading.Lock()
        self.limit = None  # no quota
        self.window = 3600.0  # seconds
        self.windows = {}  # key -> [start (real seconds), requests counted]
        self.refused = 0

    def configure(self, limit, window):
        with self.lock:
            self.limit = limit if limit and limit > 0 else None
            self.window = window
            self.windows.clear()
            self.refused = 0

    def open_window(self):
        """Every key's next request opens a new window, as if the last one had passed."""
        with self.lock:
            self.windows.clear()

    def reset(self):
        self.configure(None, 3600.0)

    def status(self):
        """"<requests counted> <refused>" over every key, for /_control/quota."""
        with self.lock:
            return f"{sum(w[1] for w in self.windows.values())} {self.refused}\n"

    def charge(self, key):
        """Counts one request of `key`: (allowed, the headers of its answer)."""
        with self.lock:
            if self.limit is None:
                return True, {}
            now = time.monotonic()
            entry = self.windows.get(key)
            if entry is None or now - entry[0] >= self.window:
                entry = self.windows[key] = [now, 0]
            left = max(0.0, entry[0] + self.window - now)
            reset = str(max(1, math.ceil(left)))
            if entry[1] >= self.limit:
                self.refused += 1
                return False, {"X-RateLimit-Limit": str(self.limit), "X-RateLimit-Remaining": "0",
                               "X-RateLimit-Reset": reset, "Retry-After": reset}
            entry[1] += 1
            return True, {"X-RateLimit-Limit": str(self.limit),
                          "X-RateLimit-Remaining": str(self.limit - entry[1]), "X-RateLimit-Reset": reset}
