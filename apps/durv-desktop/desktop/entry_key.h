// The name of one entry of the table of contents (a layer or a standalone table) as the
// desktop's windows pass it around: the map's own object, by identity. A key keeps only a
// weak reference, so it neither keeps a removed layer alive nor comes to name another
// object that is later made at the same address; it can be made from a layer or a table
// only, so no other pointer passes for one.
#pragma once

#include <QMetaType>

#include <compare>
#include <memory>

#include "gis/host.h"

namespace durv::desktop {

class EntryKey {
public:
    // Names no entry.
    EntryKey() = default;
    explicit EntryKey(const std::shared_ptr<ILayer>& layer) : owner_(layer) {}
    explicit EntryKey(const std::shared_ptr<IStandaloneTable>& table) : owner_(table) {}

    // Whether the key names an entry (one that may since have left the map).
    explicit operator bool() const { return *this != EntryKey(); }

    // Identity of the object named, and an order among keys for maps and sets.
    friend bool operator==(const EntryKey& a, const EntryKey& b) {
        return !a.owner_.owner_before(b.owner_) && !b.owner_.owner_before(a.owner_);
    }
    friend std::weak_ordering operator<=>(const EntryKey& a, const EntryKey& b) {
        if (a.owner_.owner_before(b.owner_)) return std::weak_ordering::less;
        if (b.owner_.owner_before(a.owner_)) return std::weak_ordering::greater;
        return std::weak_ordering::equivalent;
    }

private:
    std::weak_ptr<const void> owner_;
};

}  // namespace durv::desktop

Q_DECLARE_METATYPE(durv::desktop::EntryKey)
