// The images of the retrieval windows, as Qt resources (library durv_retrieval_resources).
#pragma once

namespace durv {

// Whether the download window's picture is linked into the program.
bool splashImageLinked();

}  // namespace durv
