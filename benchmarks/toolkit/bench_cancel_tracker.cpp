// The Qt cancel tracker's question as the reader asks it, once per line of a gage's
// 36,500 lines, with a shown progress dialog whose position moves every 25 lines. The
// reader's target is 2 million lines a second, so the question must cost far less than
// the half microsecond a line may take.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/qtwidgets/qt_progress.h"

namespace {

using durv::platform::qtwidgets::QtCancelTracker;
using durv::platform::qtwidgets::QtProgressDialog;

constexpr int kLines = 36500;

void BM_ContinuesPerLine(benchmark::State& state) {
    for (auto _ : state) {
        QtCancelTracker tracker;
        QtProgressDialog progress(tracker, nullptr);
        progress.setRange(0, kLines);
        progress.show();
        bool goOn = true;
        for (int line = 1; line <= kLines && goOn; ++line) {
            if (line % 25 == 0) progress.setPosition(line);
            goOn = tracker.continues();
        }
        progress.hide();
        benchmark::DoNotOptimize(goOn);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ContinuesPerLine)->Unit(benchmark::kMillisecond);

// Without the throttle: events processed at every question, for comparison (no dialog).
void BM_ProcessEventsPerLine(benchmark::State& state) {
    for (auto _ : state) {
        for (int line = 1; line <= kLines; ++line) QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ProcessEventsPerLine)->Unit(benchmark::kMillisecond);

}  // namespace

