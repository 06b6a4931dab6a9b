// Tables of a personal geodatabase: the field list read from the file, cursors over all
// rows, and the row store path (cached INSERTs per table, rows held back and written many to
// a statement where nothing in the table can refuse them, committed in the file's write
// batch).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"
#include "platform/geopackage/geodatabase_file.h"
#include "platform/geopackage/row_cells.h"

namespace durv::platform::geopackage {

class GeodatabaseTable;
class RowBatch;

// A row whose store the table has taken: told its identifier once it is written, or that it
// was not written (it is then a new row again, which a later store writes anew). Only the
// table and its batch tell it.
class StoredRow {
protected:
    virtual ~StoredRow() = default;

private:
    friend class GeodatabaseTable;
    friend class RowBatch;
    virtual void written(std::int64_t oid) = 0;
    virtual void notWritten() = 0;
};

// The rows a table holds back for its many-row statement: their writable values, row after
// row, the row objects to tell, and the statements that write them. Writing packs the rows
// into full statements, then writes the last few one at a time.
class RowBatch {
public:
    // `width` values a row; up to `rowsPerStatement` rows a statement.
    RowBatch(std::size_t width, std::size_t rowsPerStatement) : width_(width), rowsPerStatement_(rowsPerStatement) {}
    RowBatch(const RowBatch&) = delete;
    RowBatch& operator=(const RowBatch&) = delete;

    bool empty() const { return rows_.empty(); }
    // Holds the row's cells at the field indexes `writable`; true when a statement is full.
    // `row`, if any, is told when it is written.
    bool hold(const std::vector<FieldCell>& cells, const std::vector<int>& writable, StoredRow* row);
    // A held row destroyed before it was written: it is still written, just told nothing.
    void forget(const StoredRow& row) noexcept;
    // Writes the held rows in the file's write batch; `insertText(n)` is the INSERT of n rows.
    // Throws HostError when a statement fails: the rows of earlier statements stay written
    // (unless SQLite undid the whole batch, which the error says), those of the failed
    // statement and after it are dropped and their rows are new again. Empty afterwards.
    void write(GeodatabaseFile& file, const std::function<std::string(int)>& insertText, const std::string& what);

private:
    void clear();

    std::size_t width_;
    std::size_t rowsPerStatement_;
    CellRows cells_;
    std::vector<StoredRow*> rows_;  // nullptr for one destroyed meanwhile
    sqlite::StatementPtr insertOne_;
    sqlite::StatementPtr insertMany_;  // rowsPerStatement_ rows, prepared at the first full batch
};

class GeodatabaseTable final : public ITable,
                               public HeldRows,
                               public std::enable_shared_from_this<GeodatabaseTable> {
public:
    // Throws HostError (GdbTableNotFound) when the file has no table of that name (names
    // compare ASCII case-insensitively, as SQLite compares them).
    static std::shared_ptr<GeodatabaseTable> open(std::shared_ptr<GeodatabaseFile> file, std::string workspacePath,
                                                  const std::string& name);
    ~GeodatabaseTable() override;

    std::string name() const override { return name_; }
    std::string workspacePathName() const override { return workspacePath_; }
    Fields fields() const override { return fields_; }
    std::unique_ptr<ICursor> search() override;
    std::int64_t rowCount() override;
    std::unique_ptr<IRow> createRow() override;
    // Its stores go into the many-row statements like any row's, with no row to tell.
    std::unique_ptr<IRow> createRowBuffer() override;
    // The same, each value converted for its field as it is set, straight into a cell.
    std::unique_ptr<IRowWriter> createRowWriter() override;
    void flush() override;
    std::unique_ptr<ISeriesStore> seriesStore(const SeriesFields& fields) override;
    // Straight from the file, on connections of their own, after a flush().
    bool readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink) override;
    std::unique_ptr<IKeyedRows> keyedRows() override;

    // For the rows of this table.
    const Fields& fieldList() const { return fields_; }
    int oidIndex() const { return oidIndex_; }
    // Stores a new row in the file's write batch; SQLite assigns its identifier, which `row`
    // (if any) is told when the row is written. True when the row is held back, not yet written.
    // The values are converted for their fields already; `cells` has one for every field.
    bool insert(const std::vector<Value>& values, StoredRow* row);
    bool insert(const std::vector<FieldCell>& cells, StoredRow* row);
    // Writes the rows held back (RowBatch::write).
    void writeHeldRows();
    // A held row destroyed before it was written (RowBatch::forget).
    void forget(const StoredRow& row) noexcept { held_.forget(row); }
    void update(std::int64_t oid, const std::vector<Value>& values);
    Value columnValue(sqlite3_stmt* stmt, int column, int fieldIndex) const;

    GeodatabaseTable(std::shared_ptr<GeodatabaseFile> file, std::string workspacePath, std::string name, Fields fields,
                     std::vector<std::string> columns, int oidIndex);

    void writeHeldRowsForFile() override;

private:
    // Binds the writable cells of one row from parameter `first` on; gives the next one.
    int bindCells(sqlite3_stmt* stmt, const std::vector<FieldCell>& cells, int first) const;
    // The cells of converted values, in a buffer kept from row to row.
    const std::vector<FieldCell>& cellsOf(const std::vector<Value>& values);
    std::string selectText() const;
    std::string insertText(int rows) const;
    // Whether stored rows may wait for a many-row statement: see the constructor.
    bool canHoldRows() const;
    // Counts a stored row in the batch and commits the batch when it is due.
    void rowCounted();

    std::shared_ptr<GeodatabaseFile> file_;
    std::string workspacePath_;
    std::string name_;
    Fields fields_;
    std::vector<std::string> columns_;  // quoted column names in field order
    int oidIndex_;
    std::vector<int> writable_;  // field indexes the INSERT binds, in order
    sqlite::StatementPtr insert_;   // one row, prepared at the first write of a row not held
    bool holdRows_ = false;
    RowBatch held_;
    std::vector<FieldCell> valueCells_;  // cellsOf's buffer
    // A failure writing this table's held rows for a call on another object of the file: that
    // call got it; this table's next flush() reports it too.
    std::optional<HostError> unreported_;
};

// Whether the name belongs to the tables GeoPackage and SQLite keep for themselves (gpkg_,
// sqlite_, rtree_, in any letter case).
bool isReservedName(std::string_view name);

// The SQL column type a field is created with: types that GDAL and QGIS map back to the
// same field types.
std::string columnTypeFor(const Field& field);

}  // namespace durv::platform::geopackage
