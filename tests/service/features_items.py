"""The items of a collection of the test service's features API: the faults as this interface
shows them, the filters by queryable and period (datetime, and the service's own time), the
page of features with its self and next links (cursor or offset, absolute or relative),
numberMatched, skipGeometry and properties. monitoring_location_id takes a comma-separated
list of sites, as the real service's does, unless the control endpoint says lists=0: then the
list is one value that no feature has, and the answer is empty, as a server's that does not
take lists; or lists=first: only the list's first site is taken."""

import json
import re
import ssl
import urllib.parse

from features_collection import IGNORABLE, BadRequest, ItemsRequest

# The queryables whose filter takes a comma-separated list of values.
LIST_QUERYABLES = {"monitoring_location_id"}
INSTANT_RE = re.compile(r"^(\d{4}-\d{2}-\d{2})(T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)?$")


def error_body(code, description):
    return json.dumps({"code": code, "description": description}, separators=(",", ":")).encode("utf-8")


def json_error(handler, status, code, description, headers=None):
    handler.send_body(status, "application/json", error_body(code, description), headers)


def settings_key(settings):
    """The settings as a key of the answer cache."""
    return tuple(sorted((name, frozenset(value) if isinstance(value, set) else value)
                        for name, value in vars(settings).items()))


def answer(handler, parsed, collection, settings, moved, status_faults, html_page):
    query = urllib.parse.parse_qs(parsed.query, keep_blank_values=True)
    sites = sites_asked(query.get("monitoring_location_id", [""])[0], settings)
    # A fault of one site applies to a list that names it.
    faulty = handler.state.fault.site
    site = faulty if faulty in sites else (sites[0] if sites else "")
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
        return handler.redirect(handler.moved_prefix + parsed.path + "?" + parsed.query)
    if mode == "redirectfile":
        return handler.redirect("file:///etc/hostname")

    def made():
        try:
            page = items_page(handler, parsed, collection, settings, query, site, mode)
        except BadRequest as error:
            return 400, error_body("InvalidParameterValue", str(error)), "application/json"
        return 200, json.dumps(page, separators=(",", ":")).encode("utf-8"), "application/geo+json"

    if collection.cacheable and mode not in ("truncate", "stall", "chunked", "gzip"):
        key = ("items", parsed.path, parsed.query, origin_of(handler), settings_key(settings), mode)
        return handler.send_made(key, made)
    status, body, content_type = made()
    if status != 200:
        return handler.send_body(status, content_type, body)
    if mode == "truncate":
        return handler.send_truncated(body)
    if mode == "stall":
        return handler.send_stalled(body, fault.release)
    if mode == "chunked":
        return handler.send_chunked(200, "application/geo+json", [body[i:i + 4096] for i in range(0, len(body), 4096)])
    if mode == "gzip":
        return handler.send_gzip(200, "application/geo+json", body)
    handler.send_body(200, "application/geo+json", body)


def values_of(name, value, settings):
    """The values a filter of `name` takes: a list's items where the service takes lists."""
    if name in LIST_QUERYABLES and settings.lists:
        items = [x for x in value.split(",") if x]
        return set(items[:1]) if settings.lists == "first" else set(items)
    return {value}


def sites_asked(location, settings):
    """The site numbers a monitoring_location_id asks for, in the order given."""
    items = [x for x in location.split(",") if x] if settings.lists else [location]
    if settings.lists == "first":
        items = items[:1]
    return [x[5:] for x in items if x.startswith("USGS-")]


def day_of(text, what):
    """The day of an instant ("2000-01-05", "2000-01-05T00:00:00Z"); "" for an open end."""
    if text in ("", ".."):
        return ""
    match = INSTANT_RE.match(text)
    if not match:
        raise BadRequest(f"Invalid {what}: \"{text}\" is not a date, a date-time or \"..\".")
    return match.group(1)


def period_of(text, what):
    """(first, last) day of an instant or an interval ("a/b", "../b", "a/..")."""
    if "/" in text:
        begin, _, end = text.partition("/")
        return day_of(begin, what), day_of(end, what)
    if text in ("", ".."):
        raise BadRequest(f"Invalid {what}: \"{text}\" is not a date, a date-time or an interval.")
    day = day_of(text, what)
    return day, day


def filters(collection, settings, query):
    """The equality filters applied (queryable -> value) and the period, or None."""
    queryables = {k for k in collection.queryables() if k not in settings.hide}
    applied = {}
    for name in queryables:
        if name in query and IGNORABLE.get(name) not in settings.ignore:
            if name == "time" and settings.own_time:
                continue  # the service's own period parameter, not a property filter
            applied[name] = query[name][0]
    period = None
    if collection.time_property and "period" not in settings.ignore:
        if "datetime" in query:
            period = period_of(query["datetime"][0], "datetime")
        if settings.own_time and "time" in query:
            period = period_of(query["time"][0], "time")
    return applied, period


def matches(feature, applied, period, time_property):
    properties = feature.get("properties") or {}
    for name, values in applied.items():
        if str(properties.get(name)) not in values:
            return False
    if period is not None:
        day = str(properties.get(time_property, ""))[:10]
        if (period[0] and day < period[0]) or (period[1] and day > period[1]):
            return False
    return True


def shown(feature, settings, query):
    """The feature as sent: without hidden properties; skipGeometry and properties applied."""
    properties = feature.get("properties") or {}
    keep = None
    if settings.skip and "properties" in query:
        keep = {x for x in query["properties"][0].split(",") if x}
    if settings.hide or keep is not None:
        properties = {k: v for k, v in properties.items()
                      if k not in settings.hide and (keep is None or k in keep)}
    geometry = feature.get("geometry")
    if settings.skip and query.get("skipGeometry", ["false"])[0].lower() == "true":
        geometry = None
    return {"type": "Feature", "id": feature.get("id"), "geometry": geometry, "properties": properties}


def page_link(origin, parsed, collection, settings, position):
    """The link to the page at `position` (a cursor text; "" for the first page) as the
    settings write links."""
    kept = [(k, v) for k, v in urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
            if k not in ("cursor", "offset")]
    if position:
        kept.append((settings.paging, position))
    query = "?" + urllib.parse.urlencode(kept, safe="/")
    path = parsed.path
    if settings.links == "path":
        return path + query
    if settings.links == "query":
        return query
    if settings.links == "items":
        return "items" + query
    if settings.links == "dotdot":
        return f"../{collection.id}/items" + query
    return origin + path + query


def origin_of(handler):
    """"scheme://host[:port]" as the client addressed the service."""
    scheme = "https" if isinstance(handler.connection, ssl.SSLSocket) else "http"
    return f"{scheme}://{handler.headers.get('Host') or f'127.0.0.1:{handler.server.server_address[1]}'}"


def items_page(handler, parsed, collection, settings, query, site, mode):
    """One page of the collection's items with its links; BadRequest for a bad parameter."""
    applied, period = filters(collection, settings, query)
    request = ItemsRequest(query, site, mode, handler.state, applied, period)
    request.sites = sites_asked(applied["monitoring_location_id"], settings) \
        if "monitoring_location_id" in applied else None
    selected = collection.select(request)
    applied = {name: values_of(name, value, settings) for name, value in applied.items()}
    # A collection whose records are too long to make whole for every page (the continuous
    # record) filters them itself and hands over a sequence that makes only the page's slice.
    if getattr(selected, "filtered", False):
        features = selected
    else:
        features = [f for f in selected if matches(f, applied, period, collection.time_property)]
    position = query.get("cursor", query.get("offset", [""]))[0]
    empty_here = settings.empty and not position.endswith("e")
    try:
        limit = int(query.get("limit", ["10"])[0])
        offset = int(position.rstrip("e") or "0")
    except ValueError:
        raise BadRequest("Invalid limit or cursor.")
    if not 1 <= limit <= settings.largest:
        raise BadRequest(f"Invalid limit: {limit} is not from 1 to {settings.largest}.")
    if offset < 0:
        raise BadRequest("Invalid cursor.")
    if query.get("f", ["json"])[0] not in ("json", "geojson"):
        raise BadRequest("Invalid f: only json is offered.")
    size = min(limit, settings.page_size)
    origin = origin_of(handler)
    if empty_here:
        chosen, after = [], f"{offset}e"
    else:
        chosen = features[:size] if mode == "nextendless" else features[offset:offset + size]
        after = str(offset + size) if offset + size < len(features) or mode == "nextendless" else None

    def href(at):
        return page_link(origin, parsed, collection, settings, at)

    links = [{"rel": "self", "type": "application/geo+json", "href": href(position)}]
    if mode == "nextloop":
        links.append({"rel": "next", "type": "application/geo+json", "href": href(position)})
    elif after is not None:
        links.append({"rel": "next", "type": "application/geo+json", "href": href(after)})
    page = {"type": "FeatureCollection", "features": [shown(f, settings, query) for f in chosen],
            "numberReturned": len(chosen), "links": links, "timeStamp": "2026-01-01T00:00:00Z"}
    if settings.matched == "1":
        page["numberMatched"] = len(features)
    elif settings.matched == "wrong":
        page["numberMatched"] = len(features) * 2 + 3
    return page
