// The map, layer, field, workspace, table and value utilities.
#include "gis/modUtilsGeneral.h"

#include <cctype>
#include <limits>

#include "gis/filesystem.h"
#include "gis/value_parse.h"
#include "runstate/modGlobals.h"

namespace durv {

namespace {

// Finds layers, fields and tables, opens cursors over them, and tests values and dates. Both
// OpenLayerCursor overloads hand their selection to one shared helper, so a layer and a standalone
// table choose between selected rows and the whole table in the same way. The value tests rest on
// the parsers of value_parse, and TableExists rests on OpenMdbTable. Failures go two ways: the map
// routines let exceptions out, while OpenMdbTable turns every exception into an empty pointer.
std::string upperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Turns an empty pointer into an ObjectNotSet error that names what is absent. The reference
// returned owns nothing, so another owner must keep the object alive while it is used.
template <class T>
T& required(const std::shared_ptr<T>& object, const char* what) {
    if (!object) throw HostError(err::ObjectNotSet, std::string("Object variable not set: there is no ") + what + ".");
    return *object;
}

// The cursor, count and flag for a table and its selection, in the order the outputs are
// written: a failure part way leaves the outputs written before it.
void openCursor(ISelectionSet& selection, const std::function<std::shared_ptr<ITable>()>& table,
                std::unique_ptr<ICursor>& cursor, std::int64_t& count, bool& selected) {
    const std::int64_t selectedRows = selection.count();
    // An empty selection means all rows: with 0 of 500 rows selected the count becomes 500 and the
    // flag false, with 3 selected they become 3 and true. `table` is called in this branch alone,
    // so reading a selection never asks for the table.
    if (selectedRows == 0) {
        std::shared_ptr<ITable> all = table();
        cursor = all->search();
        count = all->rowCount();
        selected = false;
    } else {
        cursor = selection.search();
        count = selectedRows;
        selected = true;
    }
}

}  // namespace

std::shared_ptr<IFeatureLayer> FindLayerByName(const std::string& name) {
    IDocument& document = required(required(pApp, "application").document(), "document");
    IMap& map = required(document.focusMap(), "focus map");
    const int count = map.layerCount();
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<ILayer> layer = map.layer(i);
        // Names match letter for letter, and the first match settles the search: if it is not a
        // feature layer the call throws instead of trying later layers of the same name.
        if (layer->name() != name) continue;
        auto feature = std::dynamic_pointer_cast<IFeatureLayer>(layer);
        if (!feature) throw HostError(err::TypeMismatch, "Type mismatch: the layer " + name + " is not a feature layer.");
        return feature;
    }
    // No layer of that name is an ordinary result, given as an empty pointer and not as an error.
    return nullptr;
}

int FindFieldIndex(const ITable& table, const std::string& name) { return table.fields().findField(name); }

void OpenLayerCursor(ILayer& layer, std::unique_ptr<ICursor>& cursor, std::int64_t& count, bool& selected) {
    auto* feature = dynamic_cast<IFeatureLayer*>(&layer);
    // Another kind of layer leaves all three outputs as they were, so callers should set them
    // beforehand.
    if (!feature) return;
    openCursor(feature->selectionSet(), [feature] { return std::static_pointer_cast<ITable>(feature->featureClass()); },
               cursor, count, selected);
}

void OpenLayerCursor(IStandaloneTable& table, std::unique_ptr<ICursor>& cursor, std::int64_t& count, bool& selected) {
    openCursor(table.selectionSet(), [&table] { return table.table(); }, cursor, count, selected);
}

bool IsTableInMap(IDataset& table, IMap& map) {
    const std::string name = table.name();
    const std::string path = table.workspacePathName();
    for (int i = 0; i < map.layerCount(); ++i) {
        IDataset* dataset = map.layer(i)->asDataset();
        // Name and workspace path must both agree, since two workspaces can hold tables of the
        // same name. A layer without a dataset is passed over.
        if (dataset && dataset->name() == name && dataset->workspacePathName() == path) return true;
    }
    const std::string upperPath = upperCase(path);
    for (int i = 0; i < map.standaloneTableCount(); ++i) {
        IDataset& dataset = map.standaloneTable(i)->asDataset();
        // Standalone tables are compared with the path in upper case on both sides; the table name
        // still has to match exactly.
        if (dataset.name() == name && upperCase(dataset.workspacePathName()) == upperPath) return true;
    }
    return false;
}

std::shared_ptr<ITable> OpenMdbTable(const std::string& folder, const std::string& databaseName,
                                     const std::string& tableName) {
    try {
        std::unique_ptr<IWorkspaceFactory> factory = newAccessWorkspaceFactory();
        std::shared_ptr<IWorkspace> workspace = factory->openFromFile(geodatabaseFilePath(folder, databaseName), nullptr);
        return workspace->openTable(tableName);
    } catch (...) {
        // A database that cannot be opened and a table that is absent look the same to the caller.
        return nullptr;
    }
}

bool TableExists(const std::string& folder, const std::string& databaseName, const std::string& tableName) {
    return OpenMdbTable(folder, databaseName, tableName) != nullptr;
}

bool CollectionHasKey(const KeyedCollection& collection, const std::string& key) {
    return collection.find(key) != collection.end();
}

bool IsNumeric(const std::string& text) { return parseNumber(text).has_value(); }

bool IsLongInteger(const Value& value) {
    std::optional<double> number;
    if (auto s = std::get_if<std::string>(&value)) number = parseNumber(*s);
    else if (auto i = std::get_if<std::int16_t>(&value)) number = *i;
    else if (auto l = std::get_if<std::int32_t>(&value)) number = *l;
    else if (auto d = std::get_if<double>(&value)) number = *d;
    // Null and Date values match no branch above, so they end here, as does text that is not a
    // number.
    if (!number) return false;
    // The value must survive rounding unchanged: 2.5 rounds to 2 and fails, "1e3" passes as 1000,
    // and 2147483648 is out of range.
    const auto whole = roundToWhole(*number, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    return whole && *whole == *number;
}

bool IsValueOfType(const std::string& text, const std::string& typeName) {
    const std::string type = lowerCase(typeName);
    if (type == "date") return parseDateText(text).has_value();
    if (type == "byte" || type == "long" || type == "double") return IsNumeric(text);
    if (type == "integer") {
        const auto number = parseNumber(text);
        if (!number) return false;
        const auto whole = roundToWhole(*number, std::numeric_limits<std::int16_t>::min(),
                                        std::numeric_limits<std::int16_t>::max());
        // Text such as "5." parses as 5 but is refused for its final point, while "5.0" passes.
        // back() needs a non-empty text, which the successful parse above guarantees.
        return whole && *whole == *number && text.back() != '.';
    }
    return false;
}

// The arguments change order here, from day, month, year to year, month, day.
bool IsValidDate(std::int16_t day, std::int16_t month, std::int16_t year) { return isCalendarDate(year, month, day); }

std::int16_t CompareDates(std::int16_t month1, std::int16_t day1, std::int16_t year1, std::int16_t month2,
                          std::int16_t day2, std::int16_t year2) {
    auto order = [](int a, int b) -> std::int16_t { return a > b ? 1 : (a < b ? -1 : 0); };
    // The first part that differs decides: 12/31/2020 against 1/1/2021 gives -1 on the year alone.
    // The dates are not checked for validity.
    if (year1 != year2) return order(year1, year2);
    if (month1 != month2) return order(month1, month2);
    return order(day1, day2);
}

}  // namespace durv
