"""The test service's OGC API – Features side: the routes under the API root, the paging of a
collection's items, the faults as this interface shows them, and the control of its paging.

Collections are modules in the collections/ folder next to this file: each defines
COLLECTION (or COLLECTIONS, a list), a Collection whose select() gives every feature that
matches a request, in the order the service sends them; paging, links, numberMatched, the
faults and the JSON error bodies are the same for all of them and done here. Adding a
collection is adding a file there.
"""

import importlib.util
import json
import threading
import urllib.parse
from pathlib import Path

DEFAULT_PAGE_SIZE = 50000
LARGEST_LIMIT = 50000
COLLECTIONS_DIR = Path(__file__).resolve().parent / "collections"


class BadRequest(Exception):
    """A parameter the collection cannot answer: a 400 with this description."""


class Collection:
    """One collection of the features API. A subclass gives its id, title and select()."""

    id = ""
    title = ""
    description = ""

    def select(self, request):
        """Every feature that matches the request, in the order they are sent."""
        raise NotImplementedError


class ItemsRequest:
    """One items request as a collection sees it: the query's first values, the site the
    request is for (the fault of one site applies to it), the fault mode and the state."""

    def __init__(self, query, site, mode, state):
        self.query, self.site, self.mode, self.state = query, site, mode, state

    def get(self, name, default=""):
        return self.query.get(name, [default])[0]


class Settings:
    """How the items are paged: set through the control endpoint, shared by the threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.page_size = DEFAULT_PAGE_SIZE  # the largest page sent, whatever the limit
            self.matched = True  # whether pages carry numberMatched


def load_collections(folder=COLLECTIONS_DIR):
    found = {}
    for path in sorted(folder.glob("*.py")):
        spec = importlib.util.spec_from_file_location(f"durv_service_collection_{path.stem}", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for collection in getattr(module, "COLLECTIONS", [getattr(module, "COLLECTION", None)]):
            if collection is not None:
                found[collection.id] = collection
    return found


COLLECTIONS = load_collections()
SETTINGS = Settings()


def items_collection(path):
    """The collection whose items path this is ("/collections/<id>/items"), else None."""
    parts = path.split("/")
    if len(parts) == 4 and parts[0] == "" and parts[1] == "collections" and parts[3] == "items":
        return COLLECTIONS.get(parts[2])
    return None


def handles(path):
    return items_collection(path) is not None


def control(handler, path, form):
    """A POST to a control endpoint of this interface; False if the path is not one."""
    if path != "/_control/paging":
        return False
    size = int(form.get("size", [str(DEFAULT_PAGE_SIZE)])[0])
    matched = form.get("matched", ["1"])[0] != "0"
    with SETTINGS.lock:
        SETTINGS.page_size, SETTINGS.matched = max(1, size), matched
    handler.send_text(200, "ok\n")
    return True


def reset():
    SETTINGS.reset()


def send_json(handler, status, document, headers=None):
    body = json.dumps(document, separators=(",", ":")).encode("utf-8")
    handler.send_body(status, "application/geo+json" if status == 200 else "application/json", body, headers)


def json_error(handler, status, code, description, headers=None):
    send_json(handler, status, {"code": code, "description": description}, headers)


def answer(handler, parsed, path, moved, status_faults, html_page):
    """Answers a GET under the API root (path without the moved prefix)."""
    collection = items_collection(path)
    query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
    location = query.get("monitoring_location_id", [""])[0]
    site = location[5:] if location.startswith("USGS-") else ""
    fault = handler.state.fault_for(site)
    mode = fault.mode
    if moved and mode.startswith("redirect"):
        mode = "none"
    if mode in status_faults:
        status = status_faults[mode]
        return json_error(handler, status, handler.responses[status][0].replace(" ", ""),
                          "The server could not answer.", handler.retry_after(fault))
    if mode == "html":
        return handler.send_body(200, "text/html", html_page("Water Data", "Choose a site."))
    if mode == "empty":
        return handler.send_body(200, "application/geo+json", b"")
    if mode == "reset":
        return handler.reset_connection()
    if mode == "redirect":
        return handler.redirect(handler.moved_prefix + path + "?" + parsed.query)
    if mode == "redirectfile":
        return handler.redirect("file:///etc/hostname")

    try:
        page = items_page(handler, parsed, collection, ItemsRequest(query, site, mode, handler.state))
    except BadRequest as error:
        return json_error(handler, 400, "InvalidParameterValue", str(error))
    body = json.dumps(page, separators=(",", ":")).encode("utf-8")
    if mode == "truncate":
        return handler.send_truncated(body)
    if mode == "stall":
        return handler.send_stalled(body)
    if mode == "chunked":
        return handler.send_chunked(200, "application/geo+json", [body[i:i + 4096] for i in range(0, len(body), 4096)])
    if mode == "gzip":
        return handler.send_gzip(200, "application/geo+json", body)
    handler.send_body(200, "application/geo+json", body)


def items_page(handler, parsed, collection, request):
    """One page of the collection's items with its links; BadRequest for a bad parameter."""
    features = collection.select(request)
    try:
        limit = int(request.get("limit", "10"))
        offset = int(request.get("cursor", "0"))
    except ValueError:
        raise BadRequest("Invalid limit or cursor.")
    if not 1 <= limit <= LARGEST_LIMIT or offset < 0:
        raise BadRequest(f"Invalid limit: give 1 to {LARGEST_LIMIT}.")
    if request.get("f", "json") != "json":
        raise BadRequest("Invalid f: only json is offered.")
    with SETTINGS.lock:
        largest, matched = SETTINGS.page_size, SETTINGS.matched
    size = min(limit, largest)
    mode = request.mode
    chosen = features[:size] if mode == "nextendless" else features[offset:offset + size]
    host = handler.headers.get("Host") or f"127.0.0.1:{handler.server.server_address[1]}"
    base = f"http://{host}{parsed.path}"

    def link(cursor):
        kept = [(k, v) for k, v in urllib.parse.parse_qsl(parsed.query, keep_blank_values=True) if k != "cursor"]
        if cursor:
            kept.append(("cursor", str(cursor)))
        return base + "?" + urllib.parse.urlencode(kept, safe="/")

    links = [{"rel": "self", "type": "application/geo+json", "href": link(offset)}]
    if mode == "nextloop":
        links.append({"rel": "next", "type": "application/geo+json", "href": link(offset)})
    elif mode == "nextendless":
        links.append({"rel": "next", "type": "application/geo+json", "href": link(offset + size)})
    elif offset + size < len(features):
        links.append({"rel": "next", "type": "application/geo+json", "href": link(offset + size)})
    page = {"type": "FeatureCollection", "features": chosen, "numberReturned": len(chosen), "links": links,
            "timeStamp": "2026-01-01T00:00:00Z"}
    if matched:
        page["numberMatched"] = len(features)
    return page
