// What the gage layer dialog offers and preselects on a map, read from the dialog itself:
// loaded with the headless toolkit and cancelled. The listings of a map (layers, fields,
// gages) start from it.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/host_session.h"
#include "cli/listing_options.h"
#include "gis/host.h"
#include "services/services_scope.h"

namespace durv::cli {

// What the gage layer dialog shows for a map: its three lists and their selections.
struct DialogView {
    std::vector<std::string> layers, siteFields, idFields;
    std::string layer, siteField, idField;
    std::string loadError;  // the dialog's "form load error" message, if it showed one
};

// Loads the gage layer dialog on the map, picks the layer and fields asked for (refusing
// what it does not offer, as `durv run` does: UsageError) and cancels it.
DialogView probeGageLayerDialog(HostSession& host, const ListingOptions& options);

// The layer the dialog chose, from the map. Throws UsageError for a map whose layers the
// dialog offers none of.
std::shared_ptr<IFeatureLayer> gageLayer(HostSession& host, const DialogView& view, const std::string& source);

// The session's application as pApp, for the modules that read it, while it lasts.
class ApplicationInstalled {
public:
    explicit ApplicationInstalled(HostSession& host);
    ~ApplicationInstalled();
    ApplicationInstalled(const ApplicationInstalled&) = delete;
    ApplicationInstalled& operator=(const ApplicationInstalled&) = delete;
};

// The listing's --oo, GDAL's open options for the map's source, while it lasts.
class OpenOptionsScope {
public:
    explicit OpenOptionsScope(const ListingOptions& options);

private:
    ServicesScope scope_;
};

bool contains(const std::vector<std::string>& names, const std::string& name);

// The handler of a listing of a map: opens the map's host session and lists into `out`.
int listMap(const ListingOptions& options, std::ostream& out,
            void (*list)(HostSession& host, const ListingOptions& options, std::ostream& out));

// One feature of the gage layer as a run would take it, in the run's order.
struct GageOfLayer {
    std::int64_t position;
    std::int64_t objectId;
    std::string site;     // zero-filled as it would be sent; empty when skipped
    std::string id;       // the feature ID's decimal text; empty when skipped
    std::string skipped;  // why the run would skip it; empty for a gage it visits
};
// The features of the dialog's layer in a run's order, after --select's selection (a filter
// that selects none is a UsageError, as in a run); `selected` tells whether a selection chose.
std::vector<GageOfLayer> gagesOfLayer(HostSession& host, const ListingOptions& options, const DialogView& view,
                                      bool& selected);

}  // namespace durv::cli
