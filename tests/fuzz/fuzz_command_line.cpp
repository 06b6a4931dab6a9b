// Fuzz target: the command line of `durv` (arguments separated by NUL bytes), then the typed
// dates as the period dialog checks them. Parsing ends in an invocation or a UsageError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/run_options.h"
#include "dialogs/typed_numbers.h"
#include "gis/error.h"
#include "gis/modUtilsGeneral.h"

namespace {

// The dialog's check of a typed date: its three numbers, then the calendar.
void checkTypedDate(const durv::cli::TypedDate& date) {
    try {
        durv::IsValidDate(durv::toInt16(date.day), durv::toInt16(date.month), durv::toInt16(date.year));
    } catch (const durv::HostError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    try {
        const auto invocation = durv::cli::parseCommandLine(args);
        const auto* run = invocation.optionsOf<durv::cli::RunOptions>();
        if (run && run->from) checkTypedDate(*run->from);
        if (run && run->to) checkTypedDate(*run->to);
        if (run && run->from && run->to) {
            try {
                const auto& f = *run->from;
                const auto& t = *run->to;
                durv::CompareDates(durv::toInt16(f.month), durv::toInt16(f.day), durv::toInt16(f.year),
                                   durv::toInt16(t.month), durv::toInt16(t.day), durv::toInt16(t.year));
            } catch (const durv::HostError&) {
            }
        }
    } catch (const durv::cli::UsageError&) {
    }
    return 0;
}
