// The pick list rules the dialogs share: which fields a drop-down list offers, and the
// default choice rule that preselects an entry from a list of preferred names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gis/host.h"
#include "toolkit/control.h"

namespace durv {

using NameList = std::vector<std::string>;
using FieldTypeList = std::vector<FieldType>;

// Upper case of a UTF-8 text by the full Unicode mapping ("straße" gives "STRASSE").
std::string unicodeUpper(std::string_view text);

// Selects, in a list just filled, the entry matching the earliest preferred name (whole
// names, compared upper-cased); among entries matching the same best name the last one;
// the first entry when nothing matches. An empty list keeps no selection. `preferred`
// may be absent (nullptr).
void applyDefaultChoice(ui::ComboBox& list, const NameList* preferred);

// Refills the list with the names of the fields whose type is one of `types`, in field
// order, leaving out names equal (case-sensitively) to one of `excluded`, then applies the
// default choice rule. `excluded` and `preferred` may be absent (nullptr).
void fillFieldList(ui::ComboBox& list, const Fields& fields, const FieldTypeList& types, const NameList* excluded,
                   const NameList* preferred);

// True when `name` is one of `names`, compared exactly; false when the list is absent.
bool isListed(const NameList* names, const std::string& name);

}  // namespace durv
