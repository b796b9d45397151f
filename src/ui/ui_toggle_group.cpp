/*
 * Keeps a list of items and, on a click, switches the others off before switching the clicked one
 * on. Items add themselves through RegisterItem and report clicks through OnClickToggle.
 */
#include "ui/ui_toggle_group.h"

#include <algorithm>

#include "platform/reflect/type_builder.h"
#include "ui/ui_toggle_item.h"

UIToggleGroup& UIToggleGroup::operator=(const UIToggleGroup& o) {
    Behaviour::operator=(o);
    items = o.items;
    return *this;
}

void UIToggleGroup::RegisterItem(UIToggleItem* item) {
    if (!item) return;
    const platform::Ref<UIToggleItem> ref(item);
    // Registering twice has no effect, so an item is listed once.
    if (std::find(items.begin(), items.end(), ref) == items.end()) items.push_back(ref);
}

void UIToggleGroup::OnClickToggle(UIToggleItem* item) {
    // Items that no longer exist yield null and are skipped. A null argument matches none of them
    // and so hides the whole group.
    for (const auto& r : items)
        if (UIToggleItem* i = r.Get(); i && i != item) i->ItemShow(false);
    if (item) item->ItemShow(true);
}

GS_REGISTRATION {
    using namespace platform;
    Register<UIToggleGroup>("UIToggleGroup")
        .Base<Behaviour>()
        .Doc("A radio group: exactly the clicked item is shown.")
        .Method("RegisterItem", &UIToggleGroup::RegisterItem, {"item"})
        .Method("OnClickToggle", &UIToggleGroup::OnClickToggle, {"item"});
}
