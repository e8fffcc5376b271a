/*
 * Flattens a tree of tray menu items into numbered entries and renders them in the GVariant shapes
 * com.canonical.dbusmenu uses. The constructor walks the items depth first, gives each the next
 * free id and records that id among its parent's children. layout() then recurses over those child
 * lists down to the requested depth, and properties() turns one entry's kind and flags into an
 * a{sv} dictionary, which put() filters by the requested property names.
 */
#include "DbusMenuLayout.h"

#include "GlibPointers.h"

namespace vmp {
namespace {

void put(GVariantBuilder& builder, const DbusMenuLayout::PropertyNames& names, const char* key,
         GVariant* value) {
    // Sinking takes ownership of the floating value, so it is freed even when the name filter
    // skips it; the builder takes its own reference.
    const GVariantPtr owned(g_variant_ref_sink(value));
    if (names.empty() || names.count(key) > 0) g_variant_builder_add(&builder, "{sv}", key, owned.get());
}

// An underscore marks the access key in dbusmenu labels; a doubled one is shown.
juce::String escapedLabel(const juce::String& text) {
    return text.replace("_", "__");
}

}  // namespace

DbusMenuLayout::DbusMenuLayout() : entries_(1) {}

DbusMenuLayout::DbusMenuLayout(const std::vector<TrayMenuItem>& items) : DbusMenuLayout() {
    add(0, items);
}

void DbusMenuLayout::add(int parent, const std::vector<TrayMenuItem>& items) {
    for (const auto& item : items) {
        // Ids are taken before the push, so they follow depth-first order: for [A, Sub{B, C}, D]
        // the ids are A=1, Sub=2, B=3, C=4, D=5, and the root's children are [1, 2, 5].
        const int id = size();
        entries_.push_back({item.kind,
                            item.text,
                            item.checkable,
                            item.ticked,
                            item.kind == TrayMenuItem::Kind::Action ? item.action : nullptr,
                            {}});
        // The parent is reached by index, not by a reference held across the push_back, because
        // the push may reallocate the vector.
        entries_[static_cast<size_t>(parent)].children.push_back(id);
        if (item.kind == TrayMenuItem::Kind::SubMenu) add(id, item.children);
    }
}

GVariant* DbusMenuLayout::layout(int id, int depth, const PropertyNames& names) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    // Depth 0 stops the recursion, a negative depth is passed on unchanged so everything is
    // included, and a positive depth drops by one per level.
    if (depth != 0)
        for (const int child : entries_[static_cast<size_t>(id)].children)
            g_variant_builder_add(&children, "v", layout(child, depth < 0 ? depth : depth - 1, names));
    return g_variant_new("(i@a{sv}@av)", id, properties(id, names), g_variant_builder_end(&children));
}

GVariant* DbusMenuLayout::properties(int id, const PropertyNames& names) const {
    const Entry& entry = entries_[static_cast<size_t>(id)];
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    using Kind = TrayMenuItem::Kind;
    if (entry.kind == Kind::Separator) {
        put(builder, names, "type", g_variant_new_string("separator"));
    } else if (id != 0) {
        put(builder, names, "label", g_variant_new_string(escapedLabel(entry.text).toRawUTF8()));
    }
    if (entry.kind == Kind::Header) put(builder, names, "enabled", g_variant_new_boolean(FALSE));
    if (entry.kind == Kind::SubMenu) put(builder, names, "children-display", g_variant_new_string("submenu"));
    if (entry.kind == Kind::Action && entry.checkable) {
        put(builder, names, "toggle-type", g_variant_new_string("checkmark"));
        put(builder, names, "toggle-state", g_variant_new_int32(entry.ticked ? 1 : 0));
    }
    return g_variant_builder_end(&builder);
}

}  // namespace vmp
