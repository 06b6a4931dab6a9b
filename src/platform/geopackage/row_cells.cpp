// Row values as statement parameters.
#include "platform/geopackage/row_cells.h"

#include <sqlite3.h>

#include <variant>

namespace durv::platform::geopackage {

// Writes the ten characters directly when year, month and day are within the ranges tested, and
// leaves any other date to isoDateText. Either way the cell ends up as Text.
void FieldCell::setDate(const Date& d) {
    kind = Kind::Text;
    if (d.year >= 0 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) {
        // By hand: this runs once a row, and snprintf costs more than the rest of the row.
        const auto digit = [](int v) { return static_cast<char>('0' + v % 10); };
        // Each division drops the digits to the right and digit keeps the last one left: for 1987,
        // 1987 / 100 is 19, which gives '9'.
        const char written[10] = {digit(d.year / 1000), digit(d.year / 100), digit(d.year / 10), digit(d.year),  '-',
                                  digit(d.month / 10),  digit(d.month),     '-',                digit(d.day / 10), digit(d.day)};
        // The array has no terminating zero, so its size must be passed.
        text.assign(written, sizeof written);
    } else {
        text = isoDateText(d);
    }
}

// Both integer widths become Integer, and a DateTime becomes Text just as a Date does. A value
// holding none of the types tried here ends as Null.
void FieldCell::set(const Value& value) {
    if (const auto* i = std::get_if<std::int16_t>(&value)) return setInteger(*i);
    if (const auto* i = std::get_if<std::int32_t>(&value)) return setInteger(*i);
    if (const auto* d = std::get_if<double>(&value)) return setReal(*d);
    if (const auto* s = std::get_if<std::string>(&value)) return setText(*s);
    if (const auto* d = std::get_if<Date>(&value)) return setDate(*d);
    if (const auto* t = std::get_if<DateTime>(&value)) return setText(isoDateTimeText(*t));
    setNull();
}

namespace {
// SQLITE_STATIC makes SQLite keep the pointer itself, so the characters must outlive the step. A
// size of 0 with a non-null pointer binds an empty text, not NULL.
void bindText(sqlite3_stmt* stmt, int parameter, const char* text, std::size_t size) {
    sqlite3_bind_text(stmt, parameter, text, static_cast<int>(size), SQLITE_STATIC);
}
}  // namespace

void bindCell(sqlite3_stmt* stmt, int parameter, const FieldCell& cell) {
    switch (cell.kind) {
        case FieldCell::Kind::Null: sqlite3_bind_null(stmt, parameter); return;
        case FieldCell::Kind::Integer: sqlite3_bind_int64(stmt, parameter, cell.integer); return;
        case FieldCell::Kind::Real: sqlite3_bind_double(stmt, parameter, cell.real); return;
        case FieldCell::Kind::Text: bindText(stmt, parameter, cell.text.data(), cell.text.size()); return;
    }
}

void CellRows::append(const FieldCell& cell) {
    Cell c{cell.kind, 0, {0}};
    switch (cell.kind) {
        case FieldCell::Kind::Null: break;
        case FieldCell::Kind::Integer: c.integer = cell.integer; break;
        case FieldCell::Kind::Real: c.real = cell.real; break;
        case FieldCell::Kind::Text:
            // An offset stays right when a later append reallocates texts_, where a pointer would
            // not. After "ab" and "xyz" the offsets are 0 and 2, the sizes 2 and 3.
            c.offset = texts_.size();
            c.size = static_cast<std::uint32_t>(cell.text.size());
            texts_.append(cell.text);
            break;
    }
    cells_.push_back(c);
}

// Counts in cells, not rows: with three cells a row, the second row starts at first = 3. The
// caller keeps first + count within cellCount().
void CellRows::bind(sqlite3_stmt* stmt, std::size_t first, std::size_t count) const {
    for (std::size_t k = 0; k < count; ++k) {
        const Cell& c = cells_[first + k];
        const int parameter = static_cast<int>(k) + 1;
        switch (c.kind) {
            case FieldCell::Kind::Null: sqlite3_bind_null(stmt, parameter); break;
            case FieldCell::Kind::Integer: sqlite3_bind_int64(stmt, parameter, c.integer); break;
            case FieldCell::Kind::Real: sqlite3_bind_double(stmt, parameter, c.real); break;
            case FieldCell::Kind::Text: bindText(stmt, parameter, texts_.data() + c.offset, c.size); break;
        }
    }
}

// Statements bound from here still point into texts_, so they must have been stepped before this
// is called.
void CellRows::clear() {
    cells_.clear();
    texts_.clear();
}

}  // namespace durv::platform::geopackage
