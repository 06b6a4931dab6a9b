// The GIS host as the subsystems see it: application, document, map, layers, tables,
// fields, cursors, rows, personal geodatabase workspaces, progress dialogs, cancel trackers,
// the catalog browse dialog and the mouse cursor. Implementations live in the platform layer;
// every failing operation throws HostError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gis/error.h"
#include "gis/series_store.h"
#include "gis/value.h"

namespace durv {

// Field type codes of the host.
enum class FieldType : int {
    SmallInteger = 0,
    Integer = 1,  // long integer
    Single = 2,
    Double = 3,
    String = 4,
    Date = 5,
    OID = 6,
    Geometry = 7,
};

// Feature type codes.
inline constexpr int esriFTSimple = 1;
inline constexpr int esriFTSimpleJunction = 7;

// Shape (geometry) type codes.
inline constexpr int esriGeometryNull = 0;
inline constexpr int esriGeometryPoint = 1;
inline constexpr int esriGeometryMultipoint = 2;
inline constexpr int esriGeometryPolyline = 3;
inline constexpr int esriGeometryPolygon = 4;

// Mouse cursor identifiers.
inline constexpr int esriCursorDefault = 0;
inline constexpr int esriCursorWait = 2;

// Whether two names are the same as the geodatabase compares table and field names: ASCII
// letters in either case.
bool sameName(std::string_view a, std::string_view b);

struct Field {
    std::string name;
    FieldType type = FieldType::String;
    std::string alias;  // empty: the name
    int length = 0;     // text fields; 0: no limit
    // Date fields that hold a time of day too, in UTC (GeoPackage DATETIME, PostgreSQL
    // timestamptz): their values are instants, to the second.
    bool withTime = false;
};

// A field list: the fields of a table in their order, or a new list to create a table from.
class Fields {
public:
    Fields() = default;
    explicit Fields(std::vector<Field> fields) : fields_(std::move(fields)) {}

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Throws HostError (GdbFieldNotFound) for an index outside the list.
    const Field& field(int index) const;
    // Position of the field of that name (ASCII case-insensitive, as the geodatabase
    // compares column names), -1 when absent.
    int findField(std::string_view name) const;
    void addField(Field f) { fields_.push_back(std::move(f)); }
    const std::vector<Field>& all() const { return fields_; }

private:
    std::vector<Field> fields_;
};

class IRow {
public:
    virtual ~IRow() = default;
    virtual std::int64_t oid() const = 0;  // -1 until stored
    virtual Value value(int index) const = 0;
    // Texts are converted to the field's type as the geodatabase would ("YYYY-MM-DD" for
    // dates); a text that does not convert is refused with HostError (GdbValueRefused).
    virtual void setValue(int index, const Value& value) = 0;
    virtual void store() = 0;
    // The feature's geometry as ISO WKB; empty for rows of plain tables.
    virtual std::vector<unsigned char> shapeWkb() const { return {}; }
};

// An insert cursor that takes each column as its own type, for writing many rows straight
// into the table's statement: no Value for each column, no text parsed and formatted back
// beyond what the field needs. Every value is converted and refused exactly as IRow::setValue
// converts and refuses it (setText as a text Value, setInteger as an int32, setReal as a
// double); each store() adds a new row with the values set until then.
class IRowWriter {
public:
    virtual ~IRowWriter() = default;
    virtual void setInteger(int index, std::int32_t value) = 0;
    virtual void setReal(int index, double value) = 0;
    // The text is copied; the view need not outlive the call.
    virtual void setText(int index, std::string_view text) = 0;
    virtual void setNull(int index) = 0;
    virtual void store() = 0;
};

class ICursor {
public:
    virtual ~ICursor() = default;
    // The next row, nullptr at the end.
    virtual std::unique_ptr<IRow> nextRow() = 0;
};

class IWorkspace;
class IKeyedRows;
class ISeriesReadingSink;
struct SeriesReadFields;

class IDataset {
public:
    virtual ~IDataset() = default;
    virtual std::string name() const = 0;
    // The path of the data source's file (or folder), as the workspace knows it.
    virtual std::string workspacePathName() const = 0;
};

class ITable : public IDataset {
public:
    virtual Fields fields() const = 0;
    // All rows, no filter, no recycling.
    virtual std::unique_ptr<ICursor> search() = 0;
    virtual std::int64_t rowCount() = 0;
    virtual std::unique_ptr<IRow> createRow() = 0;
    // A row to fill and store again and again, each store() adding a new row with the values
    // it holds then (an insert cursor), for writing many rows without a row object for each.
    // Its oid() stays -1. By default each store goes through a row of createRow().
    virtual std::unique_ptr<IRow> createRowBuffer();
    // The typed insert cursor. By default its values go through the row of createRowBuffer().
    virtual std::unique_ptr<IRowWriter> createRowWriter();
    // Commits the rows stored so far (stores are batched; see the platform layer). A failure
    // numbered GdbConnection or GdbRolledBack kept none of the rows stored since the last flush.
    virtual void flush() {}
    // Why the table's storage cannot be reached at all now (a database server that is gone or
    // refuses connections); none when it can. A file's table always can.
    virtual std::optional<std::string> unreachable() { return std::nullopt; }
    // What update runs ask of a time series table with these fields; nullptr when the table
    // cannot answer (it is then only appended to).
    virtual std::unique_ptr<ISeriesStore> seriesStore(const SeriesFields&) { return nullptr; }
    // Reads the readings of a time series table's rows into the sink, faster than its cursor
    // (gis/series_readings.h), rows stored and not yet committed included: true when it did,
    // false (the sink told nothing) when the table has no faster way. Throws HostError.
    virtual bool readSeries(const SeriesReadFields& fields, ISeriesReadingSink& sink);
    // The rows read on demand by key (gis/keyed_rows.h), rows stored and not yet committed
    // included; nullptr when the table cannot give them so.
    virtual std::unique_ptr<IKeyedRows> keyedRows();
};

class IFeatureClass : public ITable {
public:
    virtual int featureType() const = 0;
    virtual int shapeType() const = 0;
};

// The rows currently selected in a layer or standalone table, by object identifier.
class ISelectionSet {
public:
    virtual ~ISelectionSet() = default;
    virtual std::int64_t count() const = 0;
    virtual std::unique_ptr<ICursor> search() = 0;
    virtual std::vector<std::int64_t> ids() const = 0;
    virtual void select(std::vector<std::int64_t> ids) = 0;  // replaces the selection
    virtual void clear() = 0;
};

enum class LayerKind { Feature, Group, Other };

class ILayer {
public:
    virtual ~ILayer() = default;
    virtual std::string name() const = 0;
    virtual LayerKind kind() const = 0;
    // A feature layer is seen as the dataset of its feature class; other layers as none.
    virtual IDataset* asDataset() { return nullptr; }
};

class IFeatureLayer : public ILayer {
public:
    // Throws HostError (91) when the data source yields no feature class.
    virtual std::shared_ptr<IFeatureClass> featureClass() = 0;
    virtual ISelectionSet& selectionSet() = 0;
};

class IGroupLayer : public ILayer {
public:
    virtual int layerCount() const = 0;
    virtual std::shared_ptr<ILayer> layer(int index) const = 0;
};

class IStandaloneTable {
public:
    virtual ~IStandaloneTable() = default;
    virtual std::string name() const = 0;
    virtual std::shared_ptr<ITable> table() = 0;
    // The table seen as a dataset (its name and workspace) without opening its data source.
    virtual IDataset& asDataset() = 0;
    virtual ISelectionSet& selectionSet() = 0;
};

class IMap {
public:
    virtual ~IMap() = default;
    virtual std::string name() const = 0;
    // Top-level layers only; group layers are not entered.
    virtual int layerCount() const = 0;
    virtual std::shared_ptr<ILayer> layer(int index) const = 0;
    virtual int standaloneTableCount() const = 0;
    virtual std::shared_ptr<IStandaloneTable> standaloneTable(int index) const = 0;
    // The map as its table collection: the table shows as a standalone table.
    virtual void addTable(std::shared_ptr<ITable> table) = 0;
};

class IDocument {
public:
    virtual ~IDocument() = default;
    virtual std::shared_ptr<IMap> focusMap() = 0;
    // Table of contents views by index: 0 "Display", 1 "Source".
    virtual int contentsViewCount() const = 0;
    virtual std::string contentsViewName(int index) const = 0;
    virtual int currentContentsView() const = 0;
    virtual void setCurrentContentsView(int index) = 0;
    virtual void updateContents() = 0;
    // The standalone table chosen in the table of contents; nullptr when none is.
    virtual std::shared_ptr<IStandaloneTable> selectedTable() { return nullptr; }
};

using WindowHandle = void*;

class IApplication {
public:
    virtual ~IApplication() = default;
    virtual std::shared_ptr<IDocument> document() = 0;
    // Owner window of progress dialogs; nullptr off the desktop.
    virtual WindowHandle mainWindow() const = 0;
};

class IWorkspace {
public:
    virtual ~IWorkspace() = default;
    virtual std::string pathName() const = 0;
    // Throws HostError (GdbTableNotFound) when absent.
    virtual std::shared_ptr<ITable> openTable(const std::string& name) = 0;
    virtual std::shared_ptr<ITable> createTable(const std::string& name, const Fields& fields,
                                                const std::string& clsid = {},
                                                const std::string& extClsid = {},
                                                const std::string& configKeyword = {}) = 0;
    virtual std::vector<std::string> tableNames() = 0;
};

// The personal geodatabase workspace factory.
class IWorkspaceFactory {
public:
    virtual ~IWorkspaceFactory() = default;
    // Creates folder/<name>.mdb and returns its workspace.
    virtual std::shared_ptr<IWorkspace> create(const std::string& folder, const std::string& name) = 0;
    virtual std::shared_ptr<IWorkspace> openFromFile(const std::string& path, WindowHandle owner = nullptr) = 0;
};

class ICancelTracker {
public:
    virtual ~ICancelTracker() = default;
    // False once the user cancelled, and from then on. May process pending events.
    virtual bool continues() = 0;
    virtual void cancel() = 0;
};

class IProgressDialog {
public:
    virtual ~IProgressDialog() = default;
    virtual void setRange(std::int64_t minimum, std::int64_t maximum) = 0;
    virtual void setPosition(std::int64_t position) = 0;
    virtual void setAnimation(int kind) = 0;
    virtual void setCancelEnabled(bool enabled) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setDescription(const std::string& description) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
};

class IMouseCursor {
public:
    virtual ~IMouseCursor() = default;
    virtual void setCursor(int id) = 0;  // restored when the object is released
};

// The catalog browse dialog in save mode.
class ICatalogBrowseDialog {
public:
    virtual ~ICatalogBrowseDialog() = default;
    virtual void setAllowMultiSelect(bool allow) = 0;
    virtual void setButtonCaption(const std::string& caption) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setObjectFilter(const std::string& filterClass) = 0;
    virtual bool doModalSave(WindowHandle owner) = 0;
    // The name the user typed; empty when cancelled.
    virtual std::string name() const = 0;
    // Full path of the location the user ended in: the geodatabase file.
    virtual std::string finalLocationFullPath() const = 0;
};

// The host's services that are not reached through the application object. The programs
// and the tests fill them in; an unset service throws HostError (91) when asked for.
struct HostServices {
    std::function<std::unique_ptr<IWorkspaceFactory>()> workspaceFactory;
    std::function<std::unique_ptr<ICancelTracker>()> cancelTracker;
    std::function<std::unique_ptr<IProgressDialog>(ICancelTracker&, WindowHandle)> progressDialog;
    std::function<std::unique_ptr<IMouseCursor>()> mouseCursor;
    std::function<std::unique_ptr<ICatalogBrowseDialog>()> catalogBrowseDialog;
};

HostServices& hostServices();

std::unique_ptr<IWorkspaceFactory> newAccessWorkspaceFactory();
std::unique_ptr<ICancelTracker> newCancelTracker();
std::unique_ptr<IProgressDialog> newProgressDialog(ICancelTracker& tracker, WindowHandle owner);
std::unique_ptr<IMouseCursor> newMouseCursor();
std::unique_ptr<ICatalogBrowseDialog> newCatalogBrowseDialog();

// Stock catalog object filter for personal geodatabase tables.
inline constexpr const char* kGxFilterTablesClsid = "{1EB22542-E960-11D3-A682-0008C7D3AE8D}";

}  // namespace durv
