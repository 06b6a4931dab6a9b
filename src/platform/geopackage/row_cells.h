// Row values as an INSERT binds them: a kind and a number or a text, without the host's
// Value variant, so that a row can go from the data line into the statement without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gis/value.h"

struct sqlite3_stmt;

namespace durv::platform::geopackage {

// One field's value, converted for its field already. Dates are their "YYYY-MM-DD" text.
struct FieldCell {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;  // its capacity is kept from row to row

    void setNull() { kind = Kind::Null; }
    void setInteger(std::int64_t v) { kind = Kind::Integer, integer = v; }
    void setReal(double v) { kind = Kind::Real, real = v; }
    void setText(std::string_view v) { kind = Kind::Text, text.assign(v); }
    // Its GeoPackage DATE text, "YYYY-MM-DD".
    void setDate(const Date& date);
    // A converted value (convertForField's result).
    void set(const Value& value);
};

// Binds the cell to the parameter; its text is bound without a copy, so the cell must stay
// unchanged until the statement has been stepped.
void bindCell(sqlite3_stmt* stmt, int parameter, const FieldCell& cell);

// Many rows' cells back to back, their texts in one buffer: what a table holds back for its
// many-row statement costs no allocation per row.
class CellRows {
public:
    bool empty() const { return cells_.empty(); }
    std::size_t cellCount() const { return cells_.size(); }
    void append(const FieldCell& cell);
    // Binds `count` cells from `first` on to the parameters from 1 on; the texts are bound
    // without a copy and stay valid until the rows change.
    void bind(sqlite3_stmt* stmt, std::size_t first, std::size_t count) const;
    void clear();

private:
    struct Cell {
        FieldCell::Kind kind;
        std::uint32_t size;  // of the text
        union {
            std::int64_t integer;
            double real;
            std::size_t offset;  // of the text in texts_
        };
    };
    std::vector<Cell> cells_;
    std::string texts_;
};

}  // namespace durv::platform::geopackage
