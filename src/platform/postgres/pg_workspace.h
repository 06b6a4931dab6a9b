// A schema of a PostgreSQL database as a geodatabase workspace: its tables opened, created
// and listed; and the workspace factory that serves database targets beside the file one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gis/host.h"
#include "platform/postgres/pg_target.h"

namespace durv::platform::postgres {

// The schema's workspace. Throws HostError: GdbConnection or PermissionDenied when the
// server cannot be reached, GdbNotAGeodatabase when the schema does not exist.
std::shared_ptr<IWorkspace> openWorkspace(const Target& target);
// The same, creating the schema first when it does not exist.
std::shared_ptr<IWorkspace> createWorkspace(const Target& target);

// A workspace factory for runs into a database. The subsystems name a geodatabase by folder,
// name and ".mdb"; such a run gets a stand-in path of that form, which this factory serves
// as the database's schema (opened, or created with create()). A connection string given as
// the path opens that database; every other path goes to the file factory.
class TargetFactory final : public IWorkspaceFactory {
public:
    TargetFactory(std::string standInPath, Target target, std::unique_ptr<IWorkspaceFactory> files);

    std::shared_ptr<IWorkspace> create(const std::string& folder, const std::string& name) override;
    std::shared_ptr<IWorkspace> openFromFile(const std::string& path, WindowHandle owner = nullptr) override;

private:
    std::string standInPath_;
    Target target_;
    std::unique_ptr<IWorkspaceFactory> files_;
};

}  // namespace durv::platform::postgres
