#!/usr/bin/env python3
"""A local stand-in for the daily discharge data service, for tests and the demo.

Answers GET /durv/discharge?site_no=...&begin_date=YYYY-MM-DD&end_date=YYYY-MM-DD from a
folder of fixture pages, one "<site_no>.rdb" file per gage holding the gage's whole record
as the service would send it: the "#" comment block, the column header line, the column
format line and one data line per day ("USGS\\t<site>\\t<YYYY-MM-DD>\\t<value>\\t<code>").
The answer is the comment block, the header and format lines and the data lines whose date
lies within [begin_date, end_date]. An unknown site gets a short "No sites/data found"
text page.

The same pages answer the newer interface, an OGC API – Features server (features_api.py;
one module per collection in collections/) at "/" and at "/ogcapi/v0/": landing page,
/conformance, /collections, /collections/daily with its extent and queryables, /api (the
OpenAPI document) and the items, e.g. GET /collections/daily/items?monitoring_location_id=
USGS-<site>&parameter_code=00060&statistic_id=00003&time=<begin>/<end>&limit=<n>&f=json
(or datetime=<begin>/<end>), as GeoJSON: one feature per day of the period, in the order of
a record id that is not the day's (a fixed shuffle per site), in pages of at most `limit`
features (and at most the paging size) linked by "next" links with a cursor. A value that
is not a number becomes null with its text as the qualifier ("Ice" gives ["ICE"]); a code
with "P" is Provisional, else Approved. An unknown site gives an empty collection; a bad
parameter gives 400 with a JSON {"code", "description"} body, as every error status of this
interface does.

The rdb pages and the daily collection's items are kept as they went on the wire and sent
again while the fixture pages, record changes and settings they were made from are unchanged
(answer_cache.py), so that a benchmark asking for them again measures its client.

Binds 127.0.0.1 only, on a free port unless --port is given, and writes the port number as
one line to stdout (and to --port-file, replaced atomically) once it is listening.

Control endpoints (never logged, never reached by the real service's clients):
  GET  /_control/requests     the logged request targets, one per line, oldest first
  GET  /_control/connections  the number of TCP connections that carried discharge requests
  GET  /_control/streaming    the number of large or endless answers still being sent, and
                              the bytes of body the last one to end had sent ("1 0", "0 4194304")
  GET  /_control/apikeys      the X-Api-Key header of each logged request, one per line
                              ("-" for a request without one)
  POST /_control/fault        form body: mode=<mode>[&site=<site_no>][&size=<bytes>]
                              [&times=<k>][&retry_after=<text>]; the fault applies to every
                              discharge request, or only to that site's, until it is changed
                              or reset, or, with times, to the next k of them only (a fault
                              that clears after k tries). retry_after is sent as the
                              Retry-After header of status429/502/503/504 ("date+N": an HTTP
                              date N seconds ahead); status429 sends "1" without it
  POST /_control/paging       form body: size=<n>[&matched=0|1|wrong]: the largest page of the
                              newer interface (default 50000) and whether its pages carry
                              numberMatched (default 1); /_control/features makes it
                              answer as other servers do (see features_api.py)
  GET  /_control/inflight     the most discharge requests seen under way at one time
  POST /_control/delay        form body: ms=<milliseconds>; every discharge answer is held
                              back that long before its first byte, as a distant service's
                              is (requests under way at once wait side by side)
  POST /_control/record       form body: [approve=YYYY-MM-DD][&add=<days>][&site=<site_no>]
                              or original=1 (back to the fixture pages);
                              the record changes as it does at the real service over time
                              ("a week later"): every provisional day (code beginning with
                              "P") up to the approve date comes back approved ("P" becomes
                              "A", a qualifier such as ":e" stays) with a revised value (the
                              old one times 1.1, rounded to 2 decimals), then <days> new
                              provisional days follow the last one (code "P", the last
                              day's value). Changes add up, for every site or one; the
                              fixture files are not touched
  POST /_control/quota        form body: limit=<n>[&window=<seconds>], or open=1
                              (every key's window ends now: its next request opens a new one): a request
                              budget per API key and window, as the real service keeps
                              (quota.py; limit=0 turns it off); every answer then carries
                              X-RateLimit-Limit, X-RateLimit-Remaining and X-RateLimit-Reset,
                              and a spent budget answers 429 with Retry-After
  GET  /_control/quota        "<requests counted> <requests refused>"
  GET  /_control/traffic      "<data requests> <bytes sent for them>" (status lines, headers
                              and bodies as they went on the wire; traffic.py)
  POST /_control/encoding     form body: gzip=0|1: whether answers of 256 bytes or more are
                              gzip-compressed for a client whose Accept-Encoding takes it (1,
                              as the real service does)
  POST /_control/reset        forget the log, the fault, the paging and features server,
                              the delay, the quota and the in-flight peak (the record changes stay)

Fault modes:
  none          answer normally
  status404     404 with an HTML error page (also status429, status500, status502,
                status503, status504); the newer interface answers a JSON error body
  html          200 with an HTML page instead of rdb text
  empty         200 with an empty body
  truncate      announce the full length, send half of the body, close the connection
  reset         read the request, then reset the connection without answering
  stall         send the headers and the first line, then send nothing more (until reset)
  chunked       the normal answer with chunked transfer encoding
  gzip          the normal answer gzip-encoded (with Content-Length)
  brokengzip    a gzip-encoded answer whose compressed stream is corrupt
  large         a valid rdb answer of about <size> bytes (default 300 MiB), chunked
  endless       a valid rdb answer, chunked, that never ends: data lines until the client
                closes the connection
  gzipbomb      a small gzip-encoded answer that expands to about <size> bytes of data lines
  redirect      302 to /moved/durv/discharge with the same query, which answers normally
  redirectfile  302 to a file: URL (a redirect a client must not follow)
  redirecthost  302 to the same path on http://localhost:<port>, another host by its name
  nextloop      (newer interface) every page's next link points to the page itself
  nextendless   (newer interface) every page has a next link to a new cursor and the
                same features
  otherunit     (newer interface) the features' unit_of_measure is m^3/s

With --forward it is a forwarding HTTP proxy instead: a GET in absolute form
("GET http://127.0.0.1:PORT/durv/discharge?... HTTP/1.1") is logged as its whole URL and
fetched from its target, which must be on the loopback interface; the answer is relayed with
the proxy's Via, and a target that cannot be reached gets the proxy's own 502. With
--proxy-status as well, Proxy-Status (RFC 9209) tells them apart: received-status=N on a
relayed answer, error=connection_refused on the proxy's own.
With --tls CERT KEY it answers https (the certificate and key in PEM files).

Python 3 standard library only.
"""

import sys

sys.dont_write_bytecode = True  # the modules next to this script stay without __pycache__

import argparse
import copy
import email.utils
import gzip
import os
import signal
import socket
import ssl
import struct
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import features_api
from answer_cache import AnswerCache, making, note_read
from fixture_pages import DATE_RE, SITE_RE, Changes, Page
from quota import Quota
from traffic import SMALLEST_COMPRESSED, CountingWriter, Traffic, accepts_gzip, compressed

DISCHARGE_PATH = "/durv/discharge"
MOVED_PREFIX = "/moved"
PROXY_NAME = "durv-test-proxy"  # as a forwarding proxy: its name in Via and Proxy-Status
NO_DATA_PAGE = "No sites/data found using the selection criteria specified \n"
STATUS_FAULTS = {"status404": 404, "status429": 429, "status500": 500, "status502": 502,
                 "status503": 503, "status504": 504}
FAULT_MODES = set(STATUS_FAULTS) | {
    "none", "html", "empty", "truncate", "reset", "stall", "chunked", "gzip",
    "brokengzip", "large", "endless", "gzipbomb", "redirect", "redirectfile", "redirecthost", "nextloop",
    "nextendless", "otherunit",
}
DEFAULT_LARGE_SIZE = 300 * 1024 * 1024
STALL_LIMIT_SECONDS = 3600


class State:
    """What the control endpoints change and read; shared by the handler threads."""

    def __init__(self, fixtures):
        self.fixtures = Path(fixtures)
        self.lock = threading.Lock()
        self.requests = []
        self.connections = 0
        self.streaming = 0  # large or endless answers being sent
        self.streamed = 0  # the body bytes the last of them to end had sent
        self.keys = []  # the X-Api-Key of each logged request, "-" for none
        self.fault = Fault()
        self.release = threading.Event()  # set to end stalls
        self.pages = {}  # site -> (mtime, number of changes, Page)
        self.changes = []  # Changes, oldest first
        self.record_generation = 0  # counts the changes of `changes`, for the answer cache
        self.answers = AnswerCache()
        self.delay = 0.0  # seconds each discharge answer is held back
        self.inflight = 0  # discharge requests being answered now
        self.inflight_peak = 0
        self.quota = Quota()
        self.traffic = Traffic()

    def page(self, site):
        path = self.fixtures / f"{site}.rdb"
        try:
            stat = path.stat()
        except OSError:
            note_read(site, None)
            return None
        version = (stat.st_mtime_ns, stat.st_size)
        note_read(site, version)
        with self.lock:
            changes, generation = list(self.changes), self.record_generation
            cached = self.pages.get(site)
            if cached and cached[0] == version and cached[1] == generation:
                return cached[2]
        page = Page(path.read_text(encoding="utf-8"))
        for change in changes:
            page = change.apply(page, site)
        with self.lock:
            self.pages[site] = (version, generation, page)
        return page

    def fault_for(self, site):
        """The fault for this request; counts it when the fault clears after k tries. A stall
        carries the event that ends it, taken with the fault: a change of fault that comes
        before the stalled answer starts waiting still ends it."""
        with self.lock:
            fault = self.fault
            if fault.site and fault.site != site:
                return Fault()
            if fault.times is not None:
                if fault.times <= 0:
                    return Fault()
                fault.times -= 1
            if fault.mode == "stall":
                fault = copy.copy(fault)
                fault.release = self.release
            return fault


class Fault:
    def __init__(self, mode="none", site="", size=DEFAULT_LARGE_SIZE, times=None, retry_after=""):
        self.mode, self.site, self.size, self.times, self.retry_after = mode, site, size, times, retry_after
        self.release = None  # a stall's end (State.fault_for sets it)

    def retry_after_header(self):
        text = self.retry_after or ("1" if self.mode == "status429" else "")
        if text.startswith("date+"):
            return email.utils.formatdate(time.time() + float(text[5:]), usegmt=True)
        return text


def html_page(title, text):
    return (f"<!DOCTYPE html>\n<html><head><title>{title}</title></head>\n"
            f"<body><h1>{title}</h1>\n<p>{text}</p></body></html>\n").encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    moved_prefix = MOVED_PREFIX
    server_version = "durv-test-service/1"
    # The head and the body go out in separate writes; without this, Nagle's algorithm holds the
    # body until the client's delayed acknowledgement, some 40 ms for every page.
    disable_nagle_algorithm = True
    verbose = False
    default_delay = 0.0

    def setup(self):
        super().setup()
        self.counted = False  # whether this connection has carried a discharge request yet
        self.answer_headers = {}  # sent with every answer to the request being answered
        self.gzip_answer = False  # the answer to the request being answered may be compressed
        self.wfile = CountingWriter(self.wfile, self.server.state.traffic)

    def end_headers(self):
        for key, value in self.answer_headers.items():
            self.send_header(key, value)
        super().end_headers()

    def log_message(self, format, *args):
        if self.verbose:
            super().log_message(format, *args)

    @property
    def state(self):
        return self.server.state

    # --- control -------------------------------------------------------------------

    def do_POST(self):
        parsed = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        form = urllib.parse.parse_qs(body, keep_blank_values=True)
        if parsed.path == "/_control/reset":
            with self.state.lock:
                self.state.requests.clear()
                self.state.keys.clear()
                self.state.fault = Fault()
                self.state.delay = self.default_delay
                self.state.inflight_peak = self.state.inflight
                self.state.quota.reset()
                self.state.traffic.reset()
                self.state.release.set()
                self.state.release = threading.Event()
            features_api.reset()
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/record":
            if form.get("original", [""])[0] == "1":
                with self.state.lock:
                    self.state.changes.clear()
                    self.state.record_generation += 1
                return self.send_text(200, "ok\n")
            until = form.get("approve", [""])[0]
            add = form.get("add", ["0"])[0]
            if (until and not DATE_RE.match(until)) or not add.isdigit():
                return self.send_text(400, "approve=YYYY-MM-DD and add=<days> expected\n")
            with self.state.lock:
                self.state.changes.append(Changes(until, int(add), form.get("site", [""])[0]))
                self.state.record_generation += 1
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/fault":
            mode = form.get("mode", ["none"])[0]
            if mode not in FAULT_MODES:
                return self.send_text(400, f"unknown fault mode {mode}\n")
            site = form.get("site", [""])[0]
            size = int(form.get("size", [str(DEFAULT_LARGE_SIZE)])[0])
            times = form.get("times", [""])[0]
            fault = Fault(mode, site, size, int(times) if times else None, form.get("retry_after", [""])[0])
            with self.state.lock:
                self.state.fault = fault
                if mode != "stall":
                    self.state.release.set()
                    self.state.release = threading.Event()
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/encoding":
            with self.state.traffic.lock:
                self.state.traffic.gzip = form.get("gzip", ["1"])[0] != "0"
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/quota" and form.get("open", [""])[0] == "1":
            self.state.quota.open_window()
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/quota":
            try:
                limit = int(form.get("limit", ["0"])[0])
                window = float(form.get("window", ["3600"])[0])
            except ValueError:
                return self.send_text(400, "limit=<n> and window=<seconds> expected\n")
            if window <= 0:
                return self.send_text(400, "window must be above 0\n")
            self.state.quota.configure(limit, window)
            return self.send_text(200, "ok\n")
        if parsed.path == "/_control/delay":
            ms = form.get("ms", ["0"])[0]
            if not ms.isdigit():
                return self.send_text(400, f"bad delay {ms}\n")
            with self.state.lock:
                self.state.delay = int(ms) / 1000.0
            return self.send_text(200, "ok\n")
        if features_api.control(self, parsed.path, form):
            return None
        self.send_text(404, "not found\n")

    def control_get(self, path):
        with self.state.lock:
            if path == "/_control/requests":
                return self.send_text(200, "".join(r + "\n" for r in self.state.requests))
            if path == "/_control/inflight":
                return self.send_text(200, f"{self.state.inflight_peak}\n")
            if path == "/_control/connections":
                return self.send_text(200, f"{self.state.connections}\n")
            if path == "/_control/streaming":
                return self.send_text(200, f"{self.state.streaming} {self.state.streamed}\n")
            if path == "/_control/apikeys":
                return self.send_text(200, "".join(k + "\n" for k in self.state.keys))
        if path == "/_control/quota":
            return self.send_text(200, self.state.quota.status())
        if path == "/_control/traffic":
            return self.send_text(200, self.state.traffic.status())
        self.send_text(404, "not found\n")

    # --- the service ---------------------------------------------------------------

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path.startswith("/_control/") and not parsed.scheme:
            return self.control_get(parsed.path)
        if self.server.forward:
            return self.forward_get(parsed)
        with self.state.lock:
            self.state.requests.append(self.path)  # in the order they arrive
            self.state.keys.append(self.headers.get("X-Api-Key") or "-")
            if not self.counted:
                self.state.connections += 1
                self.counted = True
            self.state.inflight += 1
            self.state.inflight_peak = max(self.state.inflight_peak, self.state.inflight)
            delay = self.state.delay
        try:
            if delay > 0:
                time.sleep(delay)
            self.state.traffic.count_request()
            self.wfile.counting = True
            self.gzip_answer = self.state.traffic.gzip and accepts_gzip(self.headers)
            allowed, self.answer_headers = self.state.quota.charge(self.headers.get("X-Api-Key") or "-")
            if allowed:
                self.answer_get(parsed)
            elif features_api.handles(parsed.path):
                features_api.json_error(self, 429, "TooManyRequests", "The request quota of this key is used up.")
            else:
                self.send_body(429, "text/html", html_page("429 Too Many Requests", "The request quota is used up."))
        finally:
            self.answer_headers = {}
            self.gzip_answer = False
            self.wfile.counting = False
            with self.state.lock:
                self.state.inflight -= 1

    def forward_get(self, target):
        with self.state.lock:
            self.state.requests.append(self.path)
        if target.scheme != "http" or target.hostname not in ("127.0.0.1", "localhost"):
            return self.send_text(403, "this proxy forwards to loopback http addresses only\n")
        direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
        marks = self.server.proxy_status
        try:
            with direct.open(self.path, timeout=60) as answer:
                status, content_type, body = answer.status, answer.headers.get("Content-Type"), answer.read()
        except urllib.error.HTTPError as error:
            status, content_type, body = error.code, error.headers.get("Content-Type"), error.read()
        except OSError as error:
            # The proxy's own error page: Proxy-Status (RFC 9209) says so when asked to.
            details = str(error).replace('"', "'")
            headers = {"Proxy-Status": f'{PROXY_NAME}; error=connection_refused; details="{details}"'} if marks else {}
            return self.send_body(502, "text/plain; charset=utf-8",
                                  f"the proxy cannot reach {target.netloc}: {error}\n".encode("utf-8"), headers)
        # A forwarded answer carries the proxy's Via, and the status it received when asked to.
        headers = {"Via": f"1.1 {PROXY_NAME}"}
        if marks:
            headers["Proxy-Status"] = f"{PROXY_NAME}; received-status={status}"
        self.send_body(status, content_type or "text/plain", body, headers)

    def answer_get(self, parsed):
        path = parsed.path
        moved = path.startswith(MOVED_PREFIX + "/")
        if moved:
            path = path[len(MOVED_PREFIX):]
        if features_api.handles(path):
            return features_api.answer(self, parsed, path, moved, STATUS_FAULTS, html_page)
        if path != DISCHARGE_PATH:
            return self.send_body(404, "text/html", html_page("404 Not Found", "No such page."))
        query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
        site = query.get("site_no", [""])[0]
        fault = self.state.fault_for(site)
        mode, size = fault.mode, fault.size
        if moved and mode.startswith("redirect"):
            mode = "none"
        if mode in STATUS_FAULTS:
            status = STATUS_FAULTS[mode]
            title = f"{status} {self.responses[status][0]}"
            return self.send_body(status, "text/html", html_page(title, "The server could not answer."),
                                  self.retry_after(fault))
        if mode == "html":
            return self.send_body(200, "text/html", html_page("Water Data", "Choose a site."))
        if mode == "empty":
            return self.send_body(200, "text/plain; charset=utf-8", b"")
        if mode == "reset":
            return self.reset_connection()
        if mode == "redirect":
            return self.redirect(MOVED_PREFIX + DISCHARGE_PATH + "?" + parsed.query)
        if mode == "redirectfile":
            return self.redirect("file:///etc/hostname")
        if mode == "redirecthost":
            return self.redirect(f"http://localhost:{self.server.server_address[1]}{MOVED_PREFIX}{path}?{parsed.query}")
        if mode == "large":
            return self.send_large(site, size)
        if mode == "endless":
            return self.send_large(site, None)
        if mode == "gzipbomb":
            return self.send_gzip_bomb(site, size)

        if mode not in ("truncate", "stall", "chunked", "gzip", "brokengzip"):
            key = ("rdb", site, query.get("begin_date", [""])[0], query.get("end_date", [""])[0])
            return self.send_made(key, lambda: (*self.discharge_answer(query, site)[::-1], "text/plain; charset=utf-8"))
        body, status = self.discharge_answer(query, site)
        if mode == "truncate":
            return self.send_truncated(body)
        if mode == "stall":
            return self.send_stalled(body, fault.release)
        if mode == "chunked":
            return self.send_chunked(status, "text/plain; charset=utf-8", [body[i:i + 4096] for i in range(0, len(body), 4096)])
        if mode == "gzip":
            return self.send_gzip(status, "text/plain; charset=utf-8", body)
        packed = bytearray(gzip.compress(body))  # brokengzip
        packed[10:len(packed) // 2] = bytes(len(packed) // 2 - 10)  # zero the deflate stream's first half
        self.send_body(status, "text/plain; charset=utf-8", bytes(packed), {"Content-Encoding": "gzip"})

    def retry_after(self, fault):
        header = fault.retry_after_header()
        return {"Retry-After": header} if header else {}

    def discharge_answer(self, query, site):
        begin = query.get("begin_date", [""])[0]
        end = query.get("end_date", [""])[0]
        for name, value in (("begin_date", begin), ("end_date", end)):
            if value and not DATE_RE.match(value):
                return html_page("400 Bad Request", f"Invalid {name}."), 400
        page = self.state.page(site) if SITE_RE.match(site) else None
        if page is None:
            return NO_DATA_PAGE.encode("utf-8"), 200
        return page.answer(begin or "0000-00-00", end or "9999-99-99"), 200

    # --- ways of answering ---------------------------------------------------------

    def send_text(self, status, text):
        self.send_body(status, "text/plain; charset=utf-8", text.encode("utf-8"))

    def wire_form(self, status, body, headers=None):
        """The body and headers as they go out: as the real service does, a page compressed
        when the client takes it."""
        if self.gzip_answer and status == 200 and len(body) >= SMALLEST_COMPRESSED and \
                "Content-Encoding" not in (headers or {}):
            return compressed(body), dict(headers or {}, **{"Content-Encoding": "gzip", "Vary": "Accept-Encoding"})
        return body, headers

    def send_made(self, key, make):
        """An answer that depends on nothing but `key` and the fixture pages and record changes
        it reads: the one kept from before while those are unchanged (answer_cache.py), else
        the one make() gives as (status, body, content type), kept when it is a 200."""
        key = key + (self.gzip_answer,)
        kept = self.state.answers.get(key, self.state)
        if kept is not None:
            return self.send_body(200, kept[2], kept[0], kept[1])
        with making(self.state) as made_from:
            status, body, content_type = make()
        body, headers = self.wire_form(status, body)
        if status == 200:
            self.state.answers.put(key, made_from, (body, headers, content_type))
        self.send_body(status, content_type, body, headers)

    def send_body(self, status, content_type, body, headers=None):
        body, headers = self.wire_form(status, body, headers)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for key, value in (headers or {}).items():
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

    def send_gzip(self, status, content_type, body):
        self.send_body(status, content_type, gzip.compress(body), {"Content-Encoding": "gzip"})

    def send_chunked(self, status, content_type, pieces):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for piece in pieces:
            if piece:
                self.wfile.write(f"{len(piece):x}\r\n".encode("ascii") + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    def redirect(self, location):
        body = html_page("302 Found", "The page has moved.")
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_truncated(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True

    def send_stalled(self, body, release):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: body.find(b"\n") + 1])
        self.wfile.flush()
        release.wait(STALL_LIMIT_SECONDS)
        self.close_connection = True

    def reset_connection(self):
        # SO_LINGER with a zero timeout makes close() send RST instead of FIN.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True

    @staticmethod
    def large_head(site):
        head = ("# A very large answer for tests.\n"
                "agency_cd\tsite_no\tdatetime\t01_00060_00003\t01_00060_00003_cd\n"
                "5s\t15s\t20d\t14n\t10s\n").encode("utf-8")
        line = f"USGS\t{site or '00000000'}\t2000-01-01\t1234\tA\n".encode("utf-8")
        return head, line * max(1, 65536 // len(line))

    def send_large(self, site, size):
        """About size bytes of rdb text, chunked; size None: until the client goes away."""
        head, block = self.large_head(site)

        sent = 0

        def pieces():
            nonlocal sent
            yield head
            sent = len(head)
            while size is None or sent < size:
                piece = block if size is None else block[: size - sent]
                yield piece
                sent += len(piece)

        with self.state.lock:
            self.state.streaming += 1
        try:
            self.send_chunked(200, "text/plain; charset=utf-8", pieces())
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client gave up, as it should
        finally:
            with self.state.lock:
                self.state.streaming -= 1
                self.state.streamed = sent

    def send_gzip_bomb(self, site, size):
        head, block = self.large_head(site)
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)  # 31: the gzip format
        packed = [packer.compress(head)]
        for _ in range(max(1, size // len(block))):
            packed.append(packer.compress(block))
        packed.append(packer.flush())
        self.send_body(200, "text/plain; charset=utf-8", b"".join(packed), {"Content-Encoding": "gzip"})


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that goes away mid-answer is normal here (cancel, limits).
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def write_port_file(path, port):
    tmp = f"{path}.tmp{os.getpid()}"
    with open(tmp, "w", encoding="ascii") as f:
        f.write(f"{port}\n")
    os.replace(tmp, path)


def main():
    parser = argparse.ArgumentParser(description="Local test service for daily discharge pages.")
    parser.add_argument("--fixtures", required=True, help="folder of <site_no>.rdb pages")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--port-file", help="also write the port number to this file")
    parser.add_argument("--verbose", action="store_true", help="log requests to stderr")
    parser.add_argument("--forward", action="store_true", help="be a forwarding proxy to loopback addresses")
    parser.add_argument("--proxy-status", action="store_true",
                        help="as a forwarding proxy, say in Proxy-Status (RFC 9209) whose answer each is")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"), help="answer https with this certificate")
    parser.add_argument("--delay-ms", type=int, default=0,
                        help="hold every discharge answer back this long, as a distant service does")
    args = parser.parse_args()

    Handler.verbose = args.verbose
    server = Server(("127.0.0.1", args.port), Handler)
    server.state = State(args.fixtures)
    server.forward = args.forward
    server.proxy_status = args.proxy_status
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.state.delay = args.delay_ms / 1000.0
    Handler.default_delay = server.state.delay
    port = server.server_address[1]
    if args.port_file:
        write_port_file(args.port_file, port)
    print(port, flush=True)

    def stop(signum, frame):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        server.state.release.set()
        server.server_close()


if __name__ == "__main__":
    main()
