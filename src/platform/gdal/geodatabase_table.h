// Tables of a personal geodatabase: the field list read from the file, cursors over all
// rows, and the row store path (one cached INSERT per table, values bound directly, rows
// committed in the file's write batch).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"
#include "platform/gdal/geodatabase_file.h"

namespace durv::platform {

class GeodatabaseTable final : public ITable, public std::enable_shared_from_this<GeodatabaseTable> {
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
    void flush() override;

    // For the rows of this table.
    const Fields& fieldList() const { return fields_; }
    int oidIndex() const { return oidIndex_; }
    // Stores a new row in the file's write batch and gives the identifier SQLite assigned.
    std::int64_t insert(const std::vector<Value>& values);
    void update(std::int64_t oid, const std::vector<Value>& values);
    Value columnValue(sqlite3_stmt* stmt, int column, int fieldIndex) const;

    GeodatabaseTable(std::shared_ptr<GeodatabaseFile> file, std::string workspacePath, std::string name, Fields fields,
                     std::vector<std::string> columns, int oidIndex);

private:
    // Binds the writable values of one row from parameter `first` on; gives the next one.
    int bindValues(sqlite3_stmt* stmt, const Value* values, int first) const;
    std::string selectText() const;
    std::string insertText() const;

    std::shared_ptr<GeodatabaseFile> file_;
    std::string workspacePath_;
    std::string name_;
    Fields fields_;
    std::vector<std::string> columns_;  // quoted column names in field order
    int oidIndex_;
    std::vector<int> writable_;  // field indexes the INSERT binds, in order
    sql::StatementPtr insert_;   // prepared at the first store
};

// Whether the name belongs to the tables GeoPackage and SQLite keep for themselves (gpkg_,
// sqlite_, rtree_, in any letter case).
bool isReservedName(std::string_view name);

// The SQL column type a field is created with: types that GDAL and QGIS map back to the
// same field types.
std::string columnTypeFor(const Field& field);

}  // namespace durv::platform
