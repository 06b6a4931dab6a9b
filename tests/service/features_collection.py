"""What a collection of the test service's features API is made of: the Collection a module in
collections/ defines, the items request it answers, and the 400 it may raise. The rest of the
API (routes, documents, filtering, paging, faults) is features_api.py's."""

# The filters the control endpoint can make the service ignore, by the queryable they filter on.
IGNORABLE = {"monitoring_location_id": "site", "parameter_code": "parameter", "statistic_id": "statistic",
             "site_type_code": "site_type", "state_name": "state"}


class BadRequest(Exception):
    """A parameter the collection cannot answer: a 400 with this description."""


class Collection:
    """One collection of the features API. A subclass gives its id, title, description,
    queryables and select(); the API filters select()'s features by the queryables the request
    names and by the period, then pages them."""

    id = ""
    title = ""
    description = ""
    time_property = "time"  # the property datetime (and time) filter on; None: no period filter
    # Whether a page of items depends on nothing but its request, the settings, the fault mode
    # and the fixture pages and record changes select() reads, so that the service may send it
    # again as made before (answer_cache.py) while those are unchanged.
    cacheable = False

    def queryables(self):
        """The properties a request may filter on, name -> JSON schema."""
        return {}

    def extent(self, state):
        """The collection's extent (the "extent" member of its document), or None."""
        return None

    def select(self, request):
        """The features that may match the request, in the order they are sent. Filtering
        here is optional (for speed); what is left is filtered by the API afterwards."""
        raise NotImplementedError


class ItemsRequest:
    """One items request as a collection sees it: the query's first values, the site the
    request is for (the fault of one site applies to it), the fault mode, the state of the
    service and the filters the service applies."""

    def __init__(self, query, site, mode, state, applied, period):
        self.query, self.site, self.mode, self.state = query, site, mode, state
        self.applied = applied  # queryable name -> value, for the filters applied
        self.period = period  # (first, last) day, "" for an open end; None: no period filter
        # The site numbers monitoring_location_id asks for (a list, when the service takes
        # lists); None when it does not filter by site.
        self.sites = None

    def get(self, name, default=""):
        return self.query.get(name, [default])[0]

    def wanted(self, name):
        """The value the request filters `name` by, or None when it is not filtered."""
        return self.applied.get(name)
