// What every part of one retrieval run reads and adds to: the program's settings for it, the
// observer, the step code the error report shows, the host's application and map, the
// service, the dialogs' answers and the totals of the gages.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command/input_record.h"
#include "command/run_observer.h"
#include "command/run_report.h"
#include "command/run_settings.h"
#include "gis/host.h"
#include "retrieval/discharge_url.h"
#include "retrieval/service_setting.h"

namespace durv {

// The titles of the run's own messages.
inline constexpr const char* kNoRecordsTitle = "No records found";           // the gage layer has no features
inline constexpr const char* kTableCreationErrorTitle = "Table Creation Error";  // the table does not open or create
inline constexpr const char* kRunErrorTitle = "clsDURV_OnClick";             // a failure the run does not handle
inline constexpr const char* kFeaturesApiTitle = "Data Service Not Usable";  // the features server cannot serve the run

struct RunCommon {
    RunObserver* observer = nullptr;  // may be null
    RunSettings settings;
    std::string step = "1";  // the stage the run is in, for its error report

    std::shared_ptr<IApplication> app;
    std::shared_ptr<IMap> map;
    std::string serviceBase;  // the fixed start of every request URL
    ServiceInterface interface = ServiceInterface::Rdb;
    // How the features interface's server takes the request, found once before the first gage.
    std::optional<FeaturesRequestForm> featuresForm;

    std::shared_ptr<IFeatureLayer> gageLayer;
    InputRecord inputs;  // the dialogs' answers; the table's existence and fields as they become known
    std::string beginDate, endDate;
    std::int32_t tsTypeId = 0;  // chosen by the type stage before the first download
    RunTotals totals;
};

// Whole seconds of a duration, a half rounded to the even number.
std::int64_t roundedSeconds(std::chrono::steady_clock::duration d);

}  // namespace durv
