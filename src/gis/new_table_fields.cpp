// The checks of a new plain table shared by the workspaces.
#include "gis/new_table_fields.h"

namespace durv {

// Checks what is asked of a new table and settles the order of its columns. requirePlainTable
// throws as soon as one of its three option texts is not empty, while newTableFields builds a
// separate list and leaves the one it was given unchanged.
void requirePlainTable(const std::string& clsid, const std::string& extClsid, const std::string& configKeyword,
                       const std::string& workspace) {
    if (!clsid.empty() || !extClsid.empty() || !configKeyword.empty())
        throw HostError(err::InvalidArgument,
                        "The " + workspace + " creates plain tables only: no class identifiers, no keyword.");
}

std::vector<Field> newTableFields(const std::string& table, const Fields& fields,
                                  const std::function<void(const Field&)>& checkField) {
    std::vector<Field> ordered;
    for (const Field& f : fields.all())
        if (f.type == FieldType::OID) ordered.push_back(f);
    if (ordered.size() > 1)
        throw HostError(err::GdbBadName, "The table " + table + " cannot have two object identifier fields.");
    // Added before the name comparison below, so a given field of another type that is also named
    // OBJECTID is refused.
    if (ordered.empty()) ordered.push_back(Field{"OBJECTID", FieldType::OID, {}, 0});
    for (const Field& f : fields.all())
        if (f.type != FieldType::OID) ordered.push_back(f);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        checkField(ordered[i]);
        // Looking only at earlier fields compares each pair once and never a field with itself.
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(ordered[j].name, ordered[i].name))
                throw HostError(err::GdbBadName, "The table " + table + " cannot have two fields named " +
                                                     ordered[i].name + ".");
    }
    return ordered;
}

}  // namespace durv
