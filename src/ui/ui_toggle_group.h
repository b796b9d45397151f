#pragma once
// A radio group: exactly the clicked item is shown.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"

class UIToggleItem;

class UIToggleGroup : public platform::Behaviour {
public:
    std::vector<platform::Ref<UIToggleItem>> items;

    UIToggleGroup& operator=(const UIToggleGroup& o);

    void RegisterItem(UIToggleItem* item);
    void OnClickToggle(UIToggleItem* item);
};
