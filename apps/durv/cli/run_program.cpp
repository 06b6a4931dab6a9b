// `durv run`: the host from --map, the scripted user, the command's run, and the outcome as
// output and exit status.
#include "cli/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "cli/api_key_file.h"
#include "cli/dialog_answers.h"
#include "cli/host_session.h"
#include "cli/progress_printer.h"
#include "cli/terminal_text.h"
#include "command/clsDURV.h"
#include "command/run_record.h"
#include "gis/filesystem.h"
#include "platform/console/console_progress.h"
#include "platform/console/silent.h"
#include "platform/gdal/gdal_messages.h"
#include "platform/gdal/ogr_handles.h"
#include "platform/network/qt_web_browser.h"
#include "platform/scripted/scripted_catalog_browse.h"
#include "platform/scripted/scripted_toolkit.h"
#include "command/gage_batches.h"
#include "retrieval/prefetch_setting.h"
#include "retrieval/retry_policy.h"
#include "retrieval/service_quota.h"
#include "retrieval/service_setting.h"
#include "runstate/modGlobals.h"
#include "services/services_scope.h"
#include "targets/target_kinds.h"

namespace durv::cli {

namespace {

std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The interface, the retries and the API key of the data service, for this run.
void setServiceOptions(const RunOptions& options, std::ostream& err) {
    setServiceInterface(options.interface ? parseServiceInterface(*options.interface) : ServiceInterface::Rdb);
    RetrySettings retries = retrySettings();
    retries.retries = options.retries.value_or(RetrySettings{}.retries);
    setRetrySettings(std::move(retries));
    const char* source = options.apiKeyFile ? "--api-key-file" : kApiKeyEnvironmentVariable;
    const std::string key =
        options.apiKeyFile ? apiKeyFromFile(*options.apiKeyFile, err) : fromEnvironment(kApiKeyEnvironmentVariable);
    try {
        setServiceApiKey(key);
    } catch (const HostError& e) {
        throw UsageError(std::string(source) + ": " + e.description());
    }
}

RunOutcome outcomeOf(ReportCase kind) {
    switch (kind) {
        case ReportCase::Success: return RunOutcome::Success;
        case ReportCase::Warning: return RunOutcome::Warning;
        case ReportCase::NothingCreated: return RunOutcome::NoRecords;
        case ReportCase::UpToDate: return RunOutcome::Success;  // nothing new is what the table needed
    }
    return RunOutcome::NoReport;
}

// The outcome that says more is wrong: no report, then some gages failed, then nothing new.
RunOutcome worseOutcome(RunOutcome a, RunOutcome b) {
    const auto rank = [](RunOutcome o) {
        switch (o) {
            case RunOutcome::NoReport: return 3;
            case RunOutcome::Warning: return 2;
            case RunOutcome::Success: return 0;
            default: return 1;
        }
    };
    if (a == RunOutcome::NoRecords && b == RunOutcome::Success) return b;  // one series had nothing new
    if (b == RunOutcome::NoRecords && a == RunOutcome::Success) return a;
    return rank(a) >= rank(b) ? a : b;
}

// The series of the table's recorded runs, when the geodatabase is there and records any.
std::vector<SeriesChoice> recordedSeriesOf(const std::string& gdbPath, const std::string& table, bool isFile) {
    std::vector<SeriesChoice> series;
    try {
        if (isFile && !fileSystem().fileExists(gdbPath)) return series;
        auto workspace = newAccessWorkspaceFactory()->openFromFile(gdbPath);
        for (const durv::RunRecord& r : lastRunOfEachSeries(*workspace, table)) series.push_back(*recordedSeries(r));
    } catch (const HostError&) {
        series.clear();  // the run opens the geodatabase itself and tells what is wrong
    }
    return series;
}

}  // namespace

RunSettings runSettingsFor(const RunOptions& options) {
    RunSettings settings;
    settings.keepCodes = options.keepCodes;
    settings.update = options.update;
    settings.series = options.series;
    settings.seriesChosen = options.seriesGiven;
    if (options.collection == "continuous" && settings.series.collection != SeriesCollection::Continuous)
        settings.series = continuousSeries(*findParameter(settings.series.parameterCode));
    settings.fromMinute = options.fromMinute;
    settings.toMinute = options.toMinute;
    settings.batch = options.batch.value_or(kDefaultBatchSize);
    return settings;
}

RunOutcome RunProgram::run(std::ostream& out, std::ostream& err) {
    // Before anything else: the run would ask for its series with every gage.
    const auto chosenInterface = options_.interface ? parseServiceInterface(*options_.interface) : ServiceInterface::Rdb;
    if (const auto refusal = seriesRefusal(chosenInterface, options_.series))
        throw UsageError(
            std::string(options_.series.parameterCode != SeriesChoice{}.parameterCode ? "--parameter: " : "--statistic: ") +
            *refusal + "; give --interface features to ask for it");
    std::string service;
    try {
        // The features interface's API root may have a path; the rdb interface takes a base address.
        const ServiceInterface interface =
            options_.interface ? parseServiceInterface(*options_.interface) : ServiceInterface::Rdb;
        service = resolveServiceBaseAddress(options_.service.value_or(""), fromEnvironment(kServiceEnvironmentVariable), "",
                                            interface);
    } catch (const HostError& e) {
        throw UsageError(e.description());  // it names its source: --service or DURV_SERVICE
    }
    // Without a service every gage would fail; say so before the dialogs rather than after them.
    if (service.empty()) throw UsageError(kServiceNotSetMessage);
    // Every process-wide setting of the run is made in this scope, and put back at its end.
    ServicesScope processSettings;
    setServiceOptions(options_, err);
    const targets::TargetKind& kind = *targets::targetKindOf(options_.gdb);  // the options were read
    const std::string extension = kind.prepareRun(options_.gdb, "--gdb");
    record_.service = service;
    if (options_.saveMap) targets::pathInExistingFolder("--save-map", *options_.saveMap);
    if (options_.reportJson) targets::pathInExistingFolder("--report-json", *options_.reportJson);

    setPrefetchDepth(options_.prefetch.value_or(kDefaultPrefetchDepth));
    setWaitForQuota(options_.waitForQuota);
    // The geodatabase's location rules use the extension the target's kind says.
    setGeodatabaseExtension(extension);
    // What GDAL says that matters, in the program's words, on stderr.
    processSettings.set(platform::gdal::setGdalMessageSink,
                        platform::gdal::GdalMessageSink([&err](const std::string& text, bool failure) {
                            err << "durv: " << (failure ? "GDAL failed: " : "note from GDAL: ") << text << '\n';
                        }));
    // The open options for the gage source, for this run's opens only.
    processSettings.set(platform::gdal::setVectorOpenOptions, options_.openOptions);

    // The session's scope starts every run from fresh windows and drops them at its end.
    HostSession host(options_.map, options_.timeoutSeconds);
    setServiceBaseAddress(service);
    // The target is reached before anything is downloaded (a database: connected to, its
    // workspace factory serving the run inside the session's scope; it goes before the session
    // does).
    const auto target = kind.openRun(options_.gdb, options_.schema.value_or(""));
    const std::string& gdbPath = target->dialogPath();
    if (options_.quiet) {
        hostServices().progressDialog = [](ICancelTracker&, WindowHandle) {
            return std::make_unique<platform::console::SilentProgressDialog>();
        };
    }
    // --verbose: every page as the browser fetched it, its address without secrets.
    if (options_.verbose) {
        processSettings.set(platform::network::setRequestLog,
                            platform::network::RequestLog([&err](const platform::network::RequestLogEntry& e) {
                                char seconds[32];
                                std::snprintf(seconds, sizeof seconds, "%.2f",
                                              static_cast<double>(e.elapsed.count()) / 1000.0);
                                err << "GET " << withoutSecrets(e.url) << ": ";
                                if (e.status) err << "HTTP " << e.status << ", ";
                                err << e.bytes << " bytes, " << seconds << " s";
                                if (e.quotaRemaining) {
                                    err << ", " << *e.quotaRemaining;
                                    if (e.quotaLimit) err << " of " << *e.quotaLimit;
                                    err << " requests left";
                                }
                                if (!e.failure.empty()) err << " (" << e.failure << ")";
                                err << std::endl;
                            }));
    }
    // The host's objects go with the session, not at exit from the run state.
    struct ReleaseRunState {
        ~ReleaseRunState() { pApp.reset(); }
    } releaseRunState;
    platform::scripted::ScriptedToolkit toolkit;
    platform::scripted::installScriptedCatalogBrowse();

    ProgressPrinter progress(out, err, record_,
                             options_.quiet     ? Verbosity::Quiet
                             : options_.verbose ? Verbosity::Verbose
                                                : Verbosity::Normal);
    DialogHooks hooks;
    hooks.selectWhere = [&host](IFeatureLayer& layer, const std::string& where) { host.selectWhere(layer, where); };
    hooks.interrupted = platform::console::interruptRequested;
    hooks.note = [&err](const std::string& line) { err << "durv: " << escapeControls(line) << '\n'; };
    if (!options_.quiet) hooks.info = hooks.note;
    hooks.downloadLimit = host.downloadLimit();
    DialogAnswers answers(options_, gdbPath, toolkit, hooks);
    toolkit.onMessage([&](const ui::MessageBoxRequest& m) {
        answers.messageShown(m);
        progress.message(m);
    });

    clsDURV command;
    command.setObserver(&progress);
    RunSettings settings = runSettingsFor(options_);
    settings.dryRun = options_.dryRun;
    command.OnCreate(host.application());
    // An update that names no series brings each series the table recorded up to date, one run
    // after another, each with its own report; the worst outcome is the program's.
    std::vector<SeriesChoice> series = {settings.series};
    if (options_.update && !options_.seriesGiven && !options_.tsType) {
        const auto recorded = recordedSeriesOf(gdbPath, options_.table, kind.isFile);
        if (!recorded.empty()) series = recorded;
    }
    for (const SeriesChoice& s : series)
        if (const auto refusal = seriesRefusal(chosenInterface, s))
            throw UsageError("--update: the table's last run asked for the " + s.words() + "; " + *refusal +
                             "; give --interface features to bring it up to date");
    std::optional<RunOutcome> worst;
    for (const SeriesChoice& s : series) {
        if (series.size() > 1 && !options_.quiet) err << "durv: updating the " << s.words() << '\n';
        settings.series = s;
        command.setSettings(settings);
        progress.forgetReport();
        command.OnClick();
        if (toolkit.failure() || answers.refusal() || platform::console::interruptRequested()) break;
        const RunOutcome outcome = progress.report() ? outcomeOf(*progress.report()) : RunOutcome::NoReport;
        worst = worst ? worseOutcome(*worst, outcome) : outcome;
    }

    if (toolkit.failure()) throw std::runtime_error("the scripted answers failed: " + *toolkit.failure());
    if (answers.refusal()) {
        err << "durv: " << escapeControls(*answers.refusal()) << '\n';
        record_.problem = *answers.refusal();
        return RunOutcome::Refused;
    }
    record_.cancelled = platform::console::interruptRequested();
    if (options_.dryRun && !record_.cancelled && !record_.problem) {
        if (!options_.quiet)
            err << "durv: dry run: " << record_.requests.size()
                << " requests, nothing downloaded, nothing written\n";
        return RunOutcome::Success;
    }
    if (!progress.report() && platform::console::interruptRequested())
        err << "durv: the run was cancelled (Ctrl-C); the rows written before stay in the table \"" << escapeControls(options_.table)
            << "\"\n";
    if (options_.saveMap) host.saveMap(*options_.saveMap);
    if (worst) return *worst;
    return progress.report() ? outcomeOf(*progress.report()) : RunOutcome::NoReport;
}

}  // namespace durv::cli
