// Field descriptions for the tests' tables: a name and a type, nothing else of their own.
#pragma once

#include <string>
#include <utility>

#include "gis/host.h"

namespace durv::test {

inline Field field(std::string name, FieldType type) {
    Field f;
    f.name = std::move(name);
    f.type = type;
    return f;
}

}  // namespace durv::test
