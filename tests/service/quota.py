"""A stand-in for the request quota of the real data service, for durv_service.py.

The real service counts the requests of each API key per window (an hour) and says on every
answer how many it still takes: X-RateLimit-Limit, X-RateLimit-Remaining (and, as many
gateways do, X-RateLimit-Reset: the seconds until the window ends). Once the budget is spent
it refuses with 429 and a Retry-After of the seconds left in the window; a refused request
is not counted.

For tests the clock is compressed: a window of `window` service seconds passes in
window / speed real seconds, and every header counts service seconds. So a window of 3600 s
at speed 1800 says "Retry-After: 3600" and takes requests again two real seconds later.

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
        self.window = 3600.0  # service seconds
        self.speed = 1.0
        self.windows = {}  # key -> [start (real seconds), requests counted]
        self.refused = 0

    def configure(self, limit, window, speed):
        with self.lock:
            self.limit = limit if limit and limit > 0 else None
            self.window = window
            self.speed = speed
            self.windows.clear()
            self.refused = 0

    def open_window(self):
        """Every key's next request opens a new window, as if the last one had passed."""
        with self.lock:
            self.windows.clear()

    def reset(self):
        self.configure(None, 3600.0, 1.0)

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
            real_window = self.window / self.speed
            entry = self.windows.get(key)
            if entry is None or now - entry[0] >= real_window:
                entry = self.windows[key] = [now, 0]
            left = max(0.0, (entry[0] + real_window - now) * self.speed)
            reset = str(max(1, math.ceil(left)))
            if entry[1] >= self.limit:
                self.refused += 1
                return False, {"X-RateLimit-Limit": str(self.limit), "X-RateLimit-Remaining": "0",
                               "X-RateLimit-Reset": reset, "Retry-After": reset}
            entry[1] += 1
            return True, {"X-RateLimit-Limit": str(self.limit),
                          "X-RateLimit-Remaining": str(self.limit - entry[1]), "X-RateLimit-Reset": reset}
