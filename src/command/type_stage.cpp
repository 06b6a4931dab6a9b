// The time series type stage: the known identifiers, the proposal, the question and the
// row it adds to the TSType table.
#include "command/type_stage.h"

#include <string>

#include "gis/value_parse.h"
#include "timeseries/modMorvane.h"
#include "toolkit/toolkit.h"

namespace durv {

namespace {

// Settles which type identifier the run's rows carry and sees that the type table has a row for
// it. RunTypeStage reads the existing rows once, collecting their identifiers and the first row
// that matches the series, then picks a proposal, asks if told to, and finally adds a missing row
// and puts the table in the map. The step text is updated along the way, so a failure that leaves
// the function can be placed by the caller.
constexpr const char* kTypeTable = "TSType";

// The answer as a whole 32-bit number, when it is numeric text that is one. The number is
// read as the two tests read it, whatever the process's locale.
std::optional<std::int32_t> typeIdFromAnswer(const std::string& answer) {
    // Both tests must pass before the conversion below: they make the dereference and the
    // narrowing to 32 bits valid.
    if (!IsNumeric(answer) || !IsLongInteger(Value{answer})) return std::nullopt;
    return static_cast<std::int32_t>(*parseNumber(answer));
}

// A null cell reads as empty text, so it matches a series whose variable or units are empty.
std::string textOf(const Value& value) { return isNull(value) ? std::string() : valueText(value); }

}  // namespace

std::int32_t proposeTypeId(const KeyedCollection& known) {
    // Counts up from 1 to the first gap: with keys 1, 2 and 4 the result is 3, and with no keys it
    // is 1.
    std::int32_t id = 1;
    while (CollectionHasKey(known, std::to_string(id))) ++id;
    return id;
}

std::optional<std::int32_t> RunTypeStage(const std::string& folder, const std::string& databaseName,
                                         const std::string& tableName, IMap* focusMap, std::string& step,
                                         const TypeChoice& choice) {
    step = "10a";
    if (!TableExists(folder, databaseName, kTypeTable) || tableName == kTypeTable) return 0;

    step = "10b";
    int idField = 0, variableField = 0, unitsField = 0, isRegularField = 0, intervalField = 0, dataTypeField = 0,
        originField = 0;
    if (!GetTSTypeFields(folder, databaseName, kTypeTable, idField, variableField, unitsField, isRegularField,
                         intervalField, dataTypeField, originField))
        return 0;

    step = "10c";
    auto typeTable = OpenMdbTable(folder, databaseName, kTypeTable);
    step = "10d";
    if (!typeTable) return 0;

    step = "10e";
    KeyedCollection known;
    std::optional<std::int32_t> sameKind;  // the first row of the series' variable and units
    step = "10f";
    auto cursor = typeTable->search();
    auto row = cursor->nextRow();
    step = "10g";
    std::int32_t typeId = 1;
    step = "10h";
    for (; row; row = cursor->nextRow()) {
        Value id = row->value(idField);
        // A row without an identifier is neither known nor a candidate for the proposal.
        if (isNull(id)) continue;
        if (choice.proposeSameKind && !sameKind && textOf(row->value(variableField)) == choice.series.variable &&
            textOf(row->value(unitsField)) == choice.series.units)
            if (auto n = parseNumber(valueText(id))) sameKind = static_cast<std::int32_t>(*n);
        const std::string key = valueText(id);
        // The first row of a repeated identifier is kept.
        if (!CollectionHasKey(known, key)) {
            step = "10i";
            known.emplace(key, id);
        }
        step = "10j";
    }

    step = "10k";
    step = "10l";
    // An explicit proposal wins, then the matching row's identifier, then the smallest free
    // number.
    const std::int32_t proposed = choice.proposal ? *choice.proposal : sameKind.value_or(proposeTypeId(known));

    step = "10m";
    if (!choice.ask) typeId = proposed;
    while (choice.ask) {
        const std::string answer = ui::InputBox("Enter TSTypeID for this data", {}, std::to_string(proposed));
        // Leaves before anything is written, so the type table stays as it was.
        if (answer.empty()) return std::nullopt;
        if (auto id = typeIdFromAnswer(answer)) {
            typeId = *id;
            break;
        }
        ui::MsgBox("TSTypeID must be a long integer");
    }

    step = "10n";
    if (!choice.registerType) return typeId;
    // An identifier already in the table is used as it is: its row is not changed, even when its
    // variable or units differ from the series.
    if (!CollectionHasKey(known, std::to_string(typeId))) {
        auto newRow = typeTable->createRow();
        newRow->setValue(idField, typeId);
        const SeriesChoice& series = choice.series;
        newRow->setValue(variableField, series.variable);
        newRow->setValue(unitsField, series.units);
        newRow->setValue(isRegularField, series.isRegular);
        newRow->setValue(intervalField, series.interval);
        newRow->setValue(dataTypeField, series.dataType);
        newRow->setValue(originField, series.origin);
        newRow->store();
        typeTable->flush();
    }

    step = "10n1";
    // The map is needed only from here on; the earlier returns never touch it.
    if (!focusMap) throwObjectNotSet();
    // Checked first so that a repeated run does not add the table to the map again.
    if (!IsTableInMap(*typeTable, *focusMap)) {
        step = "10n2";
        focusMap->addTable(typeTable);
    }
    return typeId;
}

}  // namespace durv
