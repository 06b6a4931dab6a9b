// Field lists and the host service locator.
#include "gis/host.h"

#include "gis/keyed_rows.h"
#include "gis/series_readings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace durv {

const Field& Fields::field(int index) const {
    if (index < 0 || index >= fieldCount())
        throw HostError(err::GdbFieldNotFound,
                        "There is no field at position " + std::to_string(index) + " (the table has " +
                            std::to_string(fieldCount()) + " fields).");
    return fields_[static_cast<std::size_t>(index)];
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int Fields::findField(std::string_view name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (sameName(fields_[static_cast<std::size_t>(i)].name, name)) return i;
    return -1;
}

namespace {

// The insert cursor of a table without one of its own: each store writes a new row of the
// table. Values go into that row as they are set, so a value the table refuses is refused at
// once; the next row starts with the values set before.
class RowBufferOfRows final : public IRow {
public:
    explicit RowBufferOfRows(ITable& table) : table_(table), values_(static_cast<std::size_t>(table.fields().fieldCount())) {}
    std::int64_t oid() const override { return -1; }
    Value value(int index) const override { return values_.at(static_cast<std::size_t>(index)).value_or(Value{}); }
    void setValue(int index, const Value& value) override {
        row().setValue(index, value);
        values_.at(static_cast<std::size_t>(index)) = value;
    }
    void store() override {
        row().store();
        row_.reset();
    }

private:
    IRow& row() {
        if (!row_) {
            row_ = table_.createRow();
            for (std::size_t i = 0; i < values_.size(); ++i)
                if (values_[i]) row_->setValue(static_cast<int>(i), *values_[i]);
        }
        return *row_;
    }

    ITable& table_;
    std::vector<std::optional<Value>> values_;
    std::unique_ptr<IRow> row_;
};

// The typed insert cursor of a table without one of its own: each value goes into the
// table's insert cursor as the Value it stands for.
class RowWriterOfBuffer final : public IRowWriter {
public:
    explicit RowWriterOfBuffer(std::unique_ptr<IRow> row) : row_(std::move(row)) {}
    void setInteger(int index, std::int32_t value) override { row_->setValue(index, value); }
    void setReal(int index, double value) override { row_->setValue(index, value); }
    void setText(int index, std::string_view text) override { row_->setValue(index, std::string(text)); }
    void setNull(int index) override { row_->setValue(index, Null{}); }
    void store() override { row_->store(); }

private:
    std::unique_ptr<IRow> row_;
};

}  // namespace

std::unique_ptr<IRow> ITable::createRowBuffer() { return std::make_unique<RowBufferOfRows>(*this); }

bool ITable::readSeries(const SeriesReadFields&, ISeriesReadingSink&) { return false; }

std::unique_ptr<IKeyedRows> ITable::keyedRows() { return nullptr; }

std::unique_ptr<IRowWriter> ITable::createRowWriter() { return std::make_unique<RowWriterOfBuffer>(createRowBuffer()); }

HostServices& hostServices() {
    static HostServices services;
    return services;
}

namespace {
template <class F>
const F& require(const F& f, const char* what) {
    if (!f) throw HostError(err::ObjectNotSet, std::string("The GIS host offers no ") + what + ".");
    return f;
}
}  // namespace

std::unique_ptr<IWorkspaceFactory> newAccessWorkspaceFactory() {
    return require(hostServices().workspaceFactory, "personal geodatabase workspace factory")();
}
std::unique_ptr<ICancelTracker> newCancelTracker() {
    return require(hostServices().cancelTracker, "cancel tracker")();
}
std::unique_ptr<IProgressDialog> newProgressDialog(ICancelTracker& tracker, WindowHandle owner) {
    return require(hostServices().progressDialog, "progress dialog")(tracker, owner);
}
std::unique_ptr<IMouseCursor> newMouseCursor() {
    return require(hostServices().mouseCursor, "mouse cursor")();
}
std::unique_ptr<ICatalogBrowseDialog> newCatalogBrowseDialog() {
    return require(hostServices().catalogBrowseDialog, "catalog browse dialog")();
}

}  // namespace durv
