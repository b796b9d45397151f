// Registration of the scene-authoring decorations, so scene files and the generated API list them.
#include "anim/enum_attribute.h"
#include "anim/field_name_attribute.h"
#include "anim/property_active_attribute.h"
#include "anim/read_only_attribute.h"
#include "platform/reflect/type_builder.h"

// These are plain structs, so unlike the components they are registered without a Behaviour base.
void RegisterAuthoringAttributesTypes() {
    using platform::Register;
    Register<EnumAttribute>("EnumAttribute").Field("name", &EnumAttribute::name);
    // This field is "Name" with a capital, unlike "name" above; the two strings are not
    // interchangeable.
    Register<FieldNameAttribute>("FieldNameAttribute").Field("Name", &FieldNameAttribute::Name);
    // Has no fields to list; the type's name is its whole entry.
    Register<ReadOnlyAttribute>("ReadOnlyAttribute");
    // The enumerators are paired with their numbers by hand, so a change to CompareType has to be
    // repeated in this list.
    Register<PropertyActiveAttribute>("PropertyActiveAttribute")
        .Enum<PropertyActiveAttribute::CompareType>(
            "CompareType",
            {{"Equal", 0}, {"NonEqual", 1}, {"Less", 2}, {"LessEqual", 3}, {"More", 4}, {"MoreEqual", 5}})
        .Field("field", &PropertyActiveAttribute::field)
        .Field("compareType", &PropertyActiveAttribute::compareType)
        .Field("compareValue", &PropertyActiveAttribute::compareValue);
}
