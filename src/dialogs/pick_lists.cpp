// The pick list rules the dialogs share.
#include "dialogs/pick_lists.h"

#include <algorithm>

#include <QString>

namespace durv {

std::string unicodeUpper(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

void applyDefaultChoice(ui::ComboBox& list, const NameList* preferred) {
    int choice = 0;
    if (preferred && list.listCount() > 0) {
        NameList upperPreferred;
        upperPreferred.reserve(preferred->size());
        for (const auto& name : *preferred) upperPreferred.push_back(unicodeUpper(name));

        // Entries are compared with the preferred names up to the best one matched so far,
        // that one included, so a later entry of the same name takes the choice over.
        std::size_t limit = upperPreferred.size();
        for (int i = 0; i < list.listCount(); ++i) {
            const std::string entry = unicodeUpper(list.list(i));
            for (std::size_t j = 0; j < limit; ++j) {
                if (entry == upperPreferred[j]) {
                    choice = i;
                    limit = j + 1;
                    break;
                }
            }
        }
    }
    if (list.listCount() > 0) list.setListIndex(choice);
}

bool isListed(const NameList* names, const std::string& name) {
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

void fillFieldList(ui::ComboBox& list, const Fields& fields, const FieldTypeList& types, const NameList* excluded,
                   const NameList* preferred) {
    list.clear();
    for (int i = 0; i < fields.fieldCount(); ++i) {
        const Field& field = fields.field(i);
        for (FieldType type : types)
            if (field.type == type && !isListed(excluded, field.name)) list.addItem(field.name);
    }
    applyDefaultChoice(list, preferred);
}

}  // namespace durv
