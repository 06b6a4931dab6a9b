"""The test service's OGC API – Features side: the landing page, /conformance, /collections,
each collection's document and queryables, the OpenAPI document (/api) and the items, under
two API roots ("/" and "/ogcapi/v0/", as the real service has its API under a path); the
faults as this interface shows them; and the control of its paging and filters.

Collections are modules in the collections/ folder next to this file: each defines
COLLECTION (or COLLECTIONS, a list), a features_collection.Collection. Filtering by the
queryables and the period, paging, links, numberMatched, skipGeometry/properties, the faults
and the JSON error bodies are the same for all of them and done in features_items.py. Adding
a collection is adding a file there.

Control (POST, form bodies; /_control/reset puts everything back):
  /_control/paging    size=<n>[&matched=0|1|wrong]: the largest page sent whatever the
                      limit (default 50000), and whether pages carry numberMatched (default
                      1; "wrong": a number that is not the count)
  /_control/features  any of:
                      largest=<n>   the largest limit accepted (default 50000); a larger
                                    one is a 400 naming limit, as QGIS Server answers
                      paging=cursor|offset  the parameter next links page by (cursor)
                      links=absolute|path|query|items|dotdot  how self and next links are
                                    written: "http://host/…/items?…", "/…/items?…",
                                    "?…", "items?…", "../<id>/items?…" (absolute)
                      ignore=<list> filters not applied: site, parameter, statistic, period,
                                    site_type, state
                      hide=<list>   properties the server does not publish (not queryable,
                                    not in the features, their filters unknown)
                      time=0|1      whether the service's own "time" parameter is offered
                                    (1); without it "time" is a filter on the property time
                      skip=0|1      whether skipGeometry and properties are offered (1)
                      empty=0|1     every other page empty, with a next link (0)
                      lists=0|1|first  whether monitoring_location_id takes a comma-separated
                                    list of sites (1); with 0 a list is one value no
                                    feature has (an empty answer), as some servers answer;
                                    with first only its first site is taken
                      matched=0|1|wrong  as for /_control/paging
"""

import importlib.util
import json
import threading
import urllib.parse
from pathlib import Path

from features_collection import IGNORABLE, BadRequest, Collection, ItemsRequest  # noqa: F401 (for collections)

DEFAULT_PAGE_SIZE = 50000
DEFAULT_LARGEST_LIMIT = 50000
API_ROOTS = ("/ogcapi/v0", "")
COLLECTIONS_DIR = Path(__file__).resolve().parent / "collections"
CRS84 = "http://www.opengis.net/def/crs/OGC/1.3/CRS84"
CONFORMANCE = [
    "http://www.opengis.net/spec/ogcapi-features-1/1.0/conf/core",
    "http://www.opengis.net/spec/ogcapi-features-1/1.0/conf/oas30",
    "http://www.opengis.net/spec/ogcapi-features-1/1.0/conf/geojson",
    "http://www.opengis.net/spec/ogcapi-features-3/1.0/conf/queryables",
    "http://www.opengis.net/spec/ogcapi-features-3/1.0/conf/queryables-query-parameters",
]
QUERYABLES_REL = "http://www.opengis.net/def/rel/ogc/1.0/queryables"
OPENAPI_TYPE = "application/vnd.oai.openapi+json;version=3.0"


class Settings:
    """How the items are paged and filtered: set through the control endpoints, shared by
    the handler threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.page_size = DEFAULT_PAGE_SIZE  # the largest page sent, whatever the limit
            self.matched = "1"  # numberMatched: "1" the count, "0" none, "wrong" another number
            self.largest = DEFAULT_LARGEST_LIMIT
            self.paging = "cursor"
            self.links = "absolute"
            self.ignore = set()
            self.hide = set()
            self.own_time = True
            self.skip = True
            self.empty = False
            self.lists = True

    def snapshot(self):
        with self.lock:
            copy = Settings.__new__(Settings)
            copy.__dict__.update({k: v for k, v in self.__dict__.items() if k != "lock"})
            copy.ignore, copy.hide = set(self.ignore), set(self.hide)
            return copy


def load_collections(folder=COLLECTIONS_DIR):
    """The collections by id, and the modules that have a control endpoint of their own (a
    module's control(path, form) gives (status, text) or None; its reset() is called by
    /_control/reset)."""
    found, modules = {}, []
    for path in sorted(folder.glob("*.py")):
        spec = importlib.util.spec_from_file_location(f"durv_service_collection_{path.stem}", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        for collection in getattr(module, "COLLECTIONS", [getattr(module, "COLLECTION", None)]):
            if collection is not None:
                found[collection.id] = collection
        modules.append(module)
    return found, modules


SETTINGS = Settings()
import features_items  # noqa: E402 (it takes the settings and documents from here)
COLLECTIONS, COLLECTION_MODULES = load_collections()


def split_root(path):
    """(root, rest) when path lies under an API root ("/ogcapi/v0", "/conformance"), else None."""
    for root in API_ROOTS:
        if path == root or path.startswith(root + "/"):
            rest = path[len(root):] or "/"
            if rest == "/" or rest in ("/conformance", "/api", "/collections") or rest.startswith("/collections/"):
                return root, rest
    return None


def handles(path):
    return split_root(path) is not None


def control(handler, path, form):
    """A POST to a control endpoint of this interface; False if the path is not one."""
    for module in COLLECTION_MODULES:
        own = module.control(path, form) if hasattr(module, "control") else None
        if own is not None:
            handler.send_text(*own)
            return True
    first = {k: v[0] for k, v in form.items()}
    ignorable = set(IGNORABLE.values()) | {"period"}
    if path == "/_control/paging":
        size = int(first.get("size", str(DEFAULT_PAGE_SIZE)))
        matched = first.get("matched", "1")
        with SETTINGS.lock:
            SETTINGS.page_size = max(1, size)
            SETTINGS.matched = matched if matched in ("0", "wrong") else "1"
    elif path == "/_control/features":
        choices = {"paging": ("cursor", "offset"), "links": ("absolute", "path", "query", "items", "dotdot")}
        for name, allowed in choices.items():
            if name in first and first[name] not in allowed:
                handler.send_text(400, f"{name} must be one of {', '.join(allowed)}\n")
                return True
        ignored = {x for x in first.get("ignore", "").split(",") if x}
        if not ignored <= ignorable:
            handler.send_text(400, f"ignore takes {', '.join(sorted(ignorable))}\n")
            return True
        with SETTINGS.lock:
            if "largest" in first:
                SETTINGS.largest = max(1, int(first["largest"]))
            for name in choices:
                if name in first:
                    setattr(SETTINGS, name, first[name])
            if "ignore" in first:
                SETTINGS.ignore = ignored
            if "hide" in first:
                SETTINGS.hide = {x for x in first["hide"].split(",") if x}
            if "time" in first:
                SETTINGS.own_time = first["time"] != "0"
            if "skip" in first:
                SETTINGS.skip = first["skip"] != "0"
            if "matched" in first:
                SETTINGS.matched = first["matched"] if first["matched"] in ("0", "wrong") else "1"
            if "empty" in first:
                SETTINGS.empty = first["empty"] == "1"
            if "lists" in first:
                SETTINGS.lists = "first" if first["lists"] == "first" else first["lists"] != "0"
    else:
        return False
    handler.send_text(200, "ok\n")
    return True


def reset():
    SETTINGS.reset()
    for module in COLLECTION_MODULES:
        if hasattr(module, "reset"):
            module.reset()


def send_json(handler, status, document, content_type=None, headers=None):
    body = json.dumps(document, separators=(",", ":")).encode("utf-8")
    if content_type is None:
        content_type = "application/json"
    handler.send_body(status, content_type, body, headers)


def json_error(handler, status, code, description, headers=None):
    send_json(handler, status, {"code": code, "description": description}, None, headers)


def root_url(handler, root):
    return features_items.origin_of(handler) + root


def link(href, rel, type_, title=None):
    entry = {"href": href, "rel": rel, "type": type_}
    if title:
        entry["title"] = title
    return entry


def queryables_of(collection, settings):
    names = {k: v for k, v in collection.queryables().items() if k not in settings.hide}
    return names


def collection_document(base, collection, state, settings):
    url = f"{base}/collections/{collection.id}"
    document = {
        "id": collection.id,
        "title": collection.title,
        "description": collection.description,
        "itemType": "feature",
        "crs": [CRS84],
        "links": [
            link(url, "self", "application/json", collection.title),
            link(url + "/items", "items", "application/geo+json", collection.title + " as GeoJSON"),
            link(url + "/queryables", QUERYABLES_REL, "application/schema+json", "Queryables"),
        ],
    }
    extent = collection.extent(state)
    if extent is not None:
        document["extent"] = extent
    return document


def openapi_document(base, settings):
    paths = {}
    for collection in COLLECTIONS.values():
        parameters = [
            {"name": "limit", "in": "query", "required": False, "style": "form", "explode": False,
             "schema": {"type": "integer", "minimum": 1, "maximum": settings.largest, "default": 10}},
            {"name": "bbox", "in": "query", "required": False, "style": "form", "explode": False,
             "schema": {"type": "array", "items": {"type": "number"}, "minItems": 4, "maxItems": 6}},
            {"name": settings.paging, "in": "query", "required": False, "schema": {"type": "string"}},
            {"name": "f", "in": "query", "required": False, "schema": {"type": "string", "enum": ["json"]}},
        ]
        if collection.time_property:
            # The service's own time in its document (datetime is taken too, undeclared); else
            # the standard's datetime, time then being a property's filter like any other.
            if settings.own_time:
                parameters.append({"name": "time", "in": "query", "required": False,
                                   "description": "the period, as datetime", "schema": {"type": "string"}})
            else:
                parameters.append({"name": "datetime", "in": "query", "required": False, "style": "form",
                                   "explode": False, "schema": {"type": "string"}})
        if settings.skip:
            parameters += [
                {"name": "skipGeometry", "in": "query", "required": False, "schema": {"type": "boolean"}},
                {"name": "properties", "in": "query", "required": False, "style": "form", "explode": False,
                 "schema": {"type": "array", "items": {"type": "string"}}},
            ]
        for name, schema in queryables_of(collection, settings).items():
            if name == "time" and settings.own_time:
                continue
            parameters.append({"name": name, "in": "query", "required": False, "schema": schema})
        paths[f"/collections/{collection.id}/items"] = {"get": {
            "summary": f"The features of {collection.title}",
            "operationId": f"getItems_{collection.id}",
            "parameters": parameters,
            "responses": {"200": {"description": "A page of features",
                                  "content": {"application/geo+json": {"schema": {"type": "object"}}}}},
        }}
    return {"openapi": "3.0.3", "info": {"title": "Water data (test service)", "version": "0"},
            "servers": [{"url": base}], "paths": paths}


def answer(handler, parsed, path, moved, status_faults, html_page):
    """Answers a GET under an API root (path without the moved prefix)."""
    root, rest = split_root(path)
    base = root_url(handler, root)
    settings = SETTINGS.snapshot()
    if rest == "/":
        return send_json(handler, 200, {
            "title": "Water data (test service)",
            "description": "Daily values and more from the test service's fixture pages.",
            "links": [
                link(base + "/", "self", "application/json", "This document"),
                link(base + "/api", "service-desc", OPENAPI_TYPE, "The API definition"),
                link(base + "/conformance", "conformance", "application/json", "Conformance classes"),
                link(base + "/collections", "data", "application/json", "The collections"),
            ]})
    if rest == "/conformance":
        return send_json(handler, 200, {"conformsTo": CONFORMANCE})
    if rest == "/api":
        return send_json(handler, 200, openapi_document(base, settings), OPENAPI_TYPE)
    if rest == "/collections":
        return send_json(handler, 200, {
            "links": [link(base + "/collections", "self", "application/json")],
            "collections": [collection_document(base, c, handler.state, settings) for c in COLLECTIONS.values()]})
    parts = rest.split("/")  # "", "collections", id[, "items" | "queryables"]
    collection = COLLECTIONS.get(parts[2]) if len(parts) >= 3 else None
    if collection is None or len(parts) > 4 or (len(parts) == 4 and parts[3] not in ("items", "queryables")):
        return json_error(handler, 404, "NotFound", "No such collection or resource.")
    if len(parts) == 3:
        return send_json(handler, 200, collection_document(base, collection, handler.state, settings))
    if parts[3] == "queryables":
        return send_json(handler, 200, {
            "$schema": "https://json-schema.org/draft/2019-09/schema",
            "$id": f"{base}/collections/{collection.id}/queryables",
            "type": "object", "title": collection.title,
            "properties": queryables_of(collection, settings)}, "application/schema+json")
    return features_items.answer(handler, parsed, collection, settings, moved, status_faults, html_page)
