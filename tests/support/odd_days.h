// What the typed insert cursors of the targets are tested with, against the generic path:
// days a service may send (blank values, words, provisional and empty codes, numbers in every
// form, dates with a time, more columns), last lines that end the writing, and a table seen
// without an insert cursor of its own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gis/host.h"

namespace durv::test {

inline const std::vector<std::string_view> kOddDays = {
    "USGS\t01646500\t1998-01-01\t123\tA",        "USGS\t01646500\t1998-01-02\t\tA",
    "USGS\t01646500\t1998-01-03\tIce\tIce",      "USGS\t01646500\t1998-01-04\t12.5\tP:e",
    "USGS\t01646500\t1998-01-05\t 7 \tP",        "USGS\t01646500\t1998-01-06\t1.5E2\t",
    "USGS\t01646500\t1998-01-07\t-0\tA\textra",  "USGS\t01646500\t1998-01-08 12:00\t45A\tA",
    "USGS\t01646500\t1998-01-10\t.5\tA",         "USGS\t01646500\t1998-01-11\t1,000\tA",
    "USGS\t01646500\t1998-01-12\tNaN\tA",        "USGS\t01646500\t1998-01-13\tinf\tA",
    "USGS\t01646500\t1998-01-14\t0x1A\tA",       "USGS\t01646500\t1998-01-15\t+5\tA",
    "USGS\t01646500\t1998-01-16\t1e-320\tA",     "USGS\t01646500\t1998-01-17\t***\t",
};

// The last line of a page: none, or one that ends the writing.
struct PageEnd {
    std::string name;
    std::string lastLine;  // empty: none
};

inline const std::vector<PageEnd> kPageEnds = {
    {"AllRead", ""},
    {"NotARealDate", "USGS\t01646500\t1998-02-30\t5\tA"},
    {"ShortDate", "USGS\t01646500\t98-1-2\t5\tA"},
    {"DateWithBlanks", "USGS\t01646500\t 1998-1-9 \t5\tA"},
    {"Overflow", "USGS\t01646500\t1998-03-01\t1e999\tA"},
    {"NoValue", "USGS\t01646500\t1998-03-02"},
    {"NoDate", "USGS 01646500"},
};

// The table as an ITable without a typed insert cursor of its own: the population's values
// then go into the table's insert cursor as Values, the way every other target takes them.
class GenericRowsTable final : public ITable {
public:
    explicit GenericRowsTable(std::shared_ptr<ITable> table) : table_(std::move(table)) {}
    std::string name() const override { return table_->name(); }
    std::string workspacePathName() const override { return table_->workspacePathName(); }
    Fields fields() const override { return table_->fields(); }
    std::unique_ptr<ICursor> search() override { return table_->search(); }
    std::int64_t rowCount() override { return table_->rowCount(); }
    std::unique_ptr<IRow> createRow() override { return table_->createRow(); }
    std::unique_ptr<IRow> createRowBuffer() override { return table_->createRowBuffer(); }
    void flush() override { table_->flush(); }

private:
    std::shared_ptr<ITable> table_;
};

}  // namespace durv::test
