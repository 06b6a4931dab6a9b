// The one setting of the system: the data service's base address (scheme http or https, a
// host and an optional port, e.g. "http://127.0.0.1:8080"). There is no built-in host: the
// programs set it from --service, else the environment variable DURV_SERVICE, else the
// desktop's saved setting.
#pragma once

#include <string>
#include <string_view>

namespace durv {

inline constexpr const char* kServiceEnvironmentVariable = "DURV_SERVICE";

// What to tell the user when no base address is set, before the first download.
extern const char* const kServiceNotSetMessage;

// The address in its normal form ("scheme://host[:port]", scheme in lower case, no closing
// "/"); throws HostError (5) naming what is wrong when it is not an http or https address of
// a host, or carries anything else (user name, path, query).
std::string normalServiceBaseAddress(std::string_view address);

// The process-wide value. Setting validates (HostError 5) and an empty text unsets it.
void setServiceBaseAddress(std::string_view address);
// The empty text when unset.
const std::string& serviceBaseAddress();

// The first of the three that is not empty, in its normal form; the empty text when all are
// empty. A value that is given but not valid is an error (HostError 5 naming its source), not
// a reason to fall back to the next.
std::string resolveServiceBaseAddress(std::string_view commandLine, std::string_view environment,
                                      std::string_view saved);

}  // namespace durv
