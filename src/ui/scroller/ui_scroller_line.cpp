/*
 * AddCell hangs a cell under its line, gives it minimum sizes through a layout element and records
 * it in cells, the list from which the scroller later fills the cells and takes them back. The
 * registration exposes the line to reflection.
 */
#include "ui/scroller/ui_scroller_line.h"

#include "platform/core/scene_object.h"
#include "platform/reflect/type_builder.h"
#include "platform/ui/layout_element.h"

void UIScrollerLine::AddCell(platform::SceneObject* cell, float minHeight, float minWidth) {
    if (!cell) return;
    cell->transform().SetParent(&transform(), false);
    cell->transform().SetLocalScale(platform::Vector3::one());
    cell->transform().SetAsLastSibling();
    auto* e = cell->GetComponent<platform::LayoutElement>();
    // A reused cell still carries the element from its earlier use, so one is added just when
    // missing.
    if (!e) e = cell->AddComponent<platform::LayoutElement>();
    e->SetMinHeight(minHeight);
    e->SetMinWidth(minWidth);
    cells.push_back(platform::Ref<platform::SceneObject>(cell));
}

void RegisterUiScrollerLineTypes() {
    using namespace platform;
    Register<UIScrollerLine>("UIScrollerLine")
        .Base<Behaviour>()
        .Doc("One line of a recycling scroller.")
        .Field("index", &UIScrollerLine::index)
        .NotSerialized()
        .Method("AddCell", &UIScrollerLine::AddCell, {"cell", "minHeight", "minWidth"});
}
