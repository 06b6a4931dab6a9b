// The settings of the data service: its base address (scheme http or https, a host and an
// optional port, e.g. "http://127.0.0.1:8080"; for the features interface the API root, which
// may have a path, e.g. "https://host/ogcapi/v0"), the interface it is asked through (the rdb
// query form, or its features interface) and the user's API key. There is no built-in host:
// the programs set it from --service, else the environment variable DURV_SERVICE, else the
// desktop's saved setting.
#pragma once

#include <string>
#include <optional>
#include <string_view>

#include "retrieval/series_choice.h"

namespace durv {

inline constexpr const char* kServiceEnvironmentVariable = "DURV_SERVICE";
inline constexpr const char* kApiKeyEnvironmentVariable = "DURV_API_KEY";

// How a gage's daily discharge is asked for: the rdb query form (one page of tab-delimited
// text), or the service's features interface (pages of GeoJSON features).
enum class ServiceInterface { Rdb, Features };

// "rdb" or "features"; throws HostError (5) naming the choices for anything else.
ServiceInterface parseServiceInterface(std::string_view name);
const char* serviceInterfaceName(ServiceInterface value);

// Why the interface cannot ask for the series: the rdb query form serves the daily mean
// discharge only. Nothing when it can. The caller adds how to ask instead.
std::optional<std::string> seriesRefusal(ServiceInterface interface, const SeriesChoice& series);

void setServiceInterface(ServiceInterface value);
ServiceInterface serviceInterface();

// The user's API key, sent in the X-Api-Key header to the service's own address only. Kept in
// memory, never shown; the empty text when there is none. Setting checks that it is one line
// of visible characters (HostError 5, without the key in the message).
void setServiceApiKey(std::string_view key);
const std::string& serviceApiKey();
// The header the key goes in.
inline constexpr const char* kApiKeyHeader = "X-Api-Key";

// What to tell the user when no base address is set, before the first download, and its title.
extern const char* const kServiceNotSetMessage;
inline constexpr const char* kServiceNotSetTitle = "Data Service Not Set";

// The address in its normal form ("scheme://host[:port]" and, for the features interface, the
// API root's path: "https://host/ogcapi/v0"; scheme and host in lower case, no closing "/");
// throws HostError (5) naming what is wrong when it is not an http or https address of a
// host, or carries anything else (user name, query, fragment; a path for the rdb interface,
// which takes the service's base address).
std::string normalServiceBaseAddress(std::string_view address, ServiceInterface interface = ServiceInterface::Rdb);

// The process-wide value. Setting validates (HostError 5; a path is taken, the run refuses it
// for the rdb interface) and an empty text unsets it.
void setServiceBaseAddress(std::string_view address);
// The empty text when unset.
const std::string& serviceBaseAddress();

// The first of the three that is not empty, in its normal form; the empty text when all are
// empty. A value that is given but not valid is an error (HostError 5 naming its source), not
// a reason to fall back to the next.
std::string resolveServiceBaseAddress(std::string_view commandLine, std::string_view environment,
                                      std::string_view saved, ServiceInterface interface = ServiceInterface::Rdb);

}  // namespace durv
