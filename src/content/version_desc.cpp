/*
 * Makes the version description creatable from scripts with a default constructor, and exposes its
 * four string fields under the same names as the C++ members.
 */
#include "content/version_desc.h"

#include "platform/reflect/type_builder.h"

void RegisterVersionDescTypes() {
    platform::Register<VersionDesc>("VersionDesc")
        .Doc("A version description's texts (latest version, catalog, application and store addresses).")
        .Constructor<>()
        .Field("LastestVer", &VersionDesc::LastestVer)
        .Field("catalogURL", &VersionDesc::catalogURL)
        .Field("appURL", &VersionDesc::appURL)
        .Field("appStoreURL", &VersionDesc::appStoreURL);
}
