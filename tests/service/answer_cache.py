"""Finished answers of the test service, kept as they went on the wire (the body, compressed
or not, and its encoding headers), so that a client asking for the same page again costs the
service a look-up instead of building JSON or rdb text and compressing it anew: the
benchmarks then measure their client rather than this service.

An answer is kept with what it was made from: the fixture pages read for it (each one's
modification time and size, or that it was missing), the fixtures folder's modification time
(a page added or removed) and the generation of the record changes. It is used again only
while all of these are unchanged, so the answers stay exactly those the service would make.
The key names everything else that shapes the body (path, query, settings, fault mode,
origin, whether it is compressed). The cache holds at most LIMIT bytes, the least recently
used answers going first. Python 3 standard library only."""

import collections
import contextlib
import threading

LIMIT = 256 * 1024 * 1024

_reading = threading.local()


def file_version(path):
    """What tells a changed file: (modification time, size), or None when it is missing."""
    try:
        stat = path.stat()
    except OSError:
        return None
    return stat.st_mtime_ns, stat.st_size


def note_read(site, version):
    """Called for every fixture page read: recorded while an answer is being made."""
    reads = getattr(_reading, "reads", None)
    if reads is not None:
        reads[site] = version


@contextlib.contextmanager
def making(state):
    """What the answer made in this thread while the block runs is made from: the versions
    of the record changes and the fixtures folder as it began, and the fixture pages read."""
    outer = getattr(_reading, "reads", None)
    reads = {}
    _reading.reads = reads
    try:
        yield (state.record_generation, file_version(state.fixtures), reads)
    finally:
        _reading.reads = outer
        if outer is not None:
            outer.update(reads)


class AnswerCache:
    def __init__(self, limit=LIMIT):
        self.lock = threading.Lock()
        self.limit = limit
        self.entries = collections.OrderedDict()  # key -> (made from, answer)
        self.size = 0

    @staticmethod
    def current(state, made_from):
        generation, folder, reads = made_from
        return (generation == state.record_generation and folder == file_version(state.fixtures)
                and all(file_version(state.fixtures / f"{site}.rdb") == version for site, version in reads))

    def get(self, key, state):
        """The answer kept for `key` (as put() took it), or None: none kept, or out of date."""
        with self.lock:
            entry = self.entries.get(key)
            if entry is not None:
                self.entries.move_to_end(key)
        if entry is None or not self.current(state, entry[0]):
            return None
        return entry[1]

    def put(self, key, made_from, answer):
        """Keeps an answer, a tuple whose first member is the body as sent; `made_from` as
        making() gave it."""
        size = len(answer[0])
        if size > self.limit // 4:
            return
        generation, folder, reads = made_from
        made_from = (generation, folder, tuple(sorted(reads.items())))
        with self.lock:
            old = self.entries.pop(key, None)
            if old is not None:
                self.size -= len(old[1][0])
            self.entries[key] = (made_from, answer)
            self.size += size
            while self.size > self.limit:
                _, (_, dropped) = self.entries.popitem(last=False)
                self.size -= len(dropped[0])

    def clear(self):
        with self.lock:
            self.entries.clear()
            self.size = 0
