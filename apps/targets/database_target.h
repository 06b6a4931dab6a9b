// A run into a PostgreSQL database: the target read from its address and schema, a private
// folder for the page file, and the stand-in geodatabase path the dialogs are answered with,
// which the database's workspace factory serves for as long as this object lives.
#pragma once

#include <filesystem>
#include <string>

#include "gis/host.h"
#include "targets/target_kinds.h"
#include "platform/postgres/pg_session.h"
#include "platform/postgres/pg_target.h"

namespace durv::targets {

class DatabaseTarget final : public RunTarget {
public:
    // Reads the connection string and connects once, so that an unreachable server or a
    // missing password stops the run before anything is downloaded. Throws HostError.
    DatabaseTarget(const std::string& connection, const std::string& schema);
    ~DatabaseTarget() override;
    DatabaseTarget(const DatabaseTarget&) = delete;
    DatabaseTarget& operator=(const DatabaseTarget&) = delete;

    // Puts the database's factory in front of the installed one (the GDAL host's, which
    // must be installed first); the previous one is back when this object ends.
    void install();
    // "<private folder>/database.mdb": what the dialogs take as the geodatabase.
    const std::string& standInPath() const { return standInPath_; }
    const std::string& dialogPath() const override { return standInPath_; }
    const platform::postgres::Target& target() const { return target_; }

private:
    platform::postgres::Target target_;
    std::shared_ptr<platform::postgres::Session> session_;  // the run's connection, opened here
    std::filesystem::path folder_;
    std::string standInPath_;
    bool installed_ = false;
    std::function<std::unique_ptr<IWorkspaceFactory>()> previous_;
};

}  // namespace durv::targets
