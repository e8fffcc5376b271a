#pragma once

#include <gio/gio.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/TrayHost.h"

namespace vmp {

// One built menu as com.canonical.dbusmenu sees it: the root is item 0, the
// entries follow depth first from 1. Not changed once built.
class DbusMenuLayout {
  public:
    using PropertyNames = std::set<std::string>;  // empty: every property

    DbusMenuLayout();  // the root alone
    explicit DbusMenuLayout(const std::vector<TrayMenuItem>& items);

    bool contains(int id) const { return id >= 0 && id < size(); }
    int size() const { return static_cast<int>(entries_.size()); }

    // (ia{sv}av): the item and its children down to depth levels (-1: all). Floating.
    GVariant* layout(int id, int depth, const PropertyNames& names) const;
    // a{sv} of one item. Floating.
    GVariant* properties(int id, const PropertyNames& names) const;
    // Empty for the root, headers, separators and sub-menus.
    const std::function<void()>& actionOf(int id) const { return entries_[static_cast<size_t>(id)].action; }

  private:
    struct Entry {
        TrayMenuItem::Kind kind = TrayMenuItem::Kind::SubMenu;
        juce::String text;
        bool checkable = false;
        bool ticked = false;
        std::function<void()> action;
        std::vector<int> children;
    };

    void add(int parent, const std::vector<TrayMenuItem>& items);

    std::vector<Entry> entries_;
};

}  // namespace vmp
