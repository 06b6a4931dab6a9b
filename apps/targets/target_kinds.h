// The kinds of target a run writes its rows into, in one table: each kind recognises its
// addresses (what --gdb takes), checks one without touching a file or the network, opens its
// workspace, names itself for messages and prepares a run into it. The command line asks this
// table, never a kind by name; a new kind is a library of its own in src/platform/ and one
// entry in target_kinds.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"

namespace durv::targets {

// A run's target while the run lasts, opened once the GIS host is installed: the geodatabase
// path the dialogs are answered with, and whatever the kind installs for the run (put back when
// this object ends, before the host does).
class RunTarget {
public:
    virtual ~RunTarget() = default;
    virtual const std::string& dialogPath() const = 0;
};

struct TargetKind {
    std::string name;         // for messages: "personal geodatabase", "PostgreSQL database"
    bool hasSchemas = false;  // its tables are in named schemas (--schema)
    bool isFile = false;      // its address is a file's path, which may not exist yet
    // Whether an address is of this kind. The kinds are asked in the table's order.
    std::function<bool(std::string_view address)> recognises;
    // Checks the address (and schema, empty: the default) without touching a file or the
    // network; throws HostError saying what is wrong without repeating the address.
    std::function<void(const std::string& address, const std::string& schema)> check;
    // Before the host is installed: what a run can check of its target then (throws
    // options::UsageError naming `option`), and the geodatabase file extension the run's
    // location rules use.
    std::function<std::string(const std::string& address, const char* option)> prepareRun;
    // Once the host is installed: the run's target. Throws HostError.
    std::function<std::unique_ptr<RunTarget>(const std::string& address, const std::string& schema)> openRun;
    // The workspace of the address, for reading its tables. Throws HostError.
    std::function<std::shared_ptr<IWorkspace>(const std::string& address, const std::string& schema)> openWorkspace;
};

// The path made absolute; options::UsageError naming the option when its folder does not
// exist, so that nothing is downloaded for a result that cannot be written.
std::filesystem::path pathInExistingFolder(const char* option, const std::string& path);

// The kind of a target's address, checked with its schema (none: the default) as `durv run
// --gdb` and `durv table GDB` take them, without touching a file or the network. Throws
// options::UsageError naming `option` ("--gdb", "GDB") or --schema.
const TargetKind& checkedTargetKind(const std::string& address, const std::optional<std::string>& schema,
                                    const char* option);

// Every kind, in the order they are asked.
const std::vector<TargetKind>& targetKinds();
// The kind of an address, or null when none recognises it.
const TargetKind* targetKindOf(std::string_view address);

}  // namespace durv::targets
