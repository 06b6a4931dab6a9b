// The database target of a run.
#include "targets/database_target.h"

#include <cstdlib>
#include <system_error>

#include "gis/filesystem.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_workspace.h"

namespace durv::targets {

namespace {

std::filesystem::path privateFolder() {
    // mkdtemp writes the unique name over the six X's, so the pattern must be a modifiable string;
    // the new folder is open to its owner alone.
    std::string pattern = (std::filesystem::temp_directory_path() / "durv-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw HostError(err::PathFileAccess, "Cannot create a folder for the downloaded pages in " +
                                                 std::filesystem::temp_directory_path().string() + ".");
    return pattern;
}

}  // namespace

DatabaseTarget::DatabaseTarget(const std::string& connection, const std::string& schema)
    : target_(platform::postgres::parseTarget(connection, schema)) {
    session_ = platform::postgres::Session::of(target_);
    // Comes before the folder is made: a throwing constructor gets no destructor call, so a failed
    // connection leaves no folder behind.
    session_->query("SELECT 1", {}, "reach " + target_.display);
    folder_ = privateFolder();
    standInPath_ = joinPath(folder_.string(), "database.mdb");
}

DatabaseTarget::~DatabaseTarget() {
    // The installed factory captures this object, so the host must drop it before the members are
    // gone.
    if (installed_) hostServices().workspaceFactory = previous_;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void DatabaseTarget::install() {
    // Only the first call saves the host's factory; a second save would store our own lambda,
    // which would then call itself endlessly through previous_.
    if (!installed_) previous_ = hostServices().workspaceFactory;
    installed_ = true;
    hostServices().workspaceFactory = [this] {
        return std::make_unique<platform::postgres::TargetFactory>(standInPath_, target_,
                                                             previous_ ? previous_() : nullptr);
    };
}

}  // namespace durv::targets
