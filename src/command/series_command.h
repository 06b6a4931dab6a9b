// What the commands that ask for a series before the run share ("Get Daily Values...", "Get
// Continuous Values..."): their dialog shown from a fresh load, and the run of "Get DURV Data"
// with the series it chose.
#pragma once

#include <optional>

#include "retrieval/series_choice.h"
#include "toolkit/form.h"

namespace durv {

// Shows the dialog (a form with chosen(): the series of its OK, nothing after Cancel) and
// unloads it again; the series chosen, or nothing.
template <class Dialog>
std::optional<SeriesChoice> askForSeries() {
    ui::unloadForm<Dialog>();
    auto& dialog = ui::form<Dialog>();
    dialog.showModal();
    std::optional<SeriesChoice> chosen = dialog.chosen();
    dialog.unload();
    return chosen;
}

}  // namespace durv
