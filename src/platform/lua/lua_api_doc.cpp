/*
 * Writes the script-visible part of the type registry in two forms: a Markdown reference for
 * readers and a Lua stub file whose annotations serve editors. Both public functions walk the
 * registry's types, enums and delegates and hand the types and enums to a writer for that format.
 * They share the same visibility and operator tests, so a hidden method appears in neither, while
 * metamethods are listed only in the Markdown. Enums declared inside a type are written with that
 * type, the others after all types. Nothing is written back to the registry.
 */
#include "platform/lua/lua_api_doc.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/type_info.h"
#include "platform/reflect/type_registry.h"

namespace platform {

namespace {

bool Visible(const MethodInfo& m) {
    return (m.flags & kMemberScript) != 0;
}

// Matches metamethod names: "__add" passes, but a bare "__" is too short.
bool IsOperator(std::string_view name) {
    return name.size() > 2 && name[0] == '_' && name[1] == '_';
}

// The pointers are borrowed from the group, so they must not outlive it. An empty result means the
// whole group is hidden; callers check for that before writing a heading or a stub.
std::vector<const MethodInfo*> VisibleOverloads(const MethodGroup& g) {
    std::vector<const MethodInfo*> out;
    for (const auto& m : g.overloads)
        if (Visible(*m)) out.push_back(m.get());
    return out;
}

// A bare "|" would end a Markdown table cell, and a newline would break a table row, a list item
// or a one-line stub comment. "a|b" becomes "a\|b", and each newline becomes a space.
std::string Escape(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

std::string TypeName(const TypeRef* t) {
    return t ? t->Name() : std::string("any");
}

// ---- Markdown

void WriteEnumTable(std::ostream& out, const EnumInfo& e) {
    out << "#### `CS." << e.fullName << "`\n\n";
    if (!e.doc.empty()) out << Escape(e.doc) << "\n\n";
    out << "| Member | Value |\n|---|---|\n";
    for (const auto& [name, value] : e.members) out << "| `" << name << "` | " << value << " |\n";
    out << "\n";
}

void WriteType(std::ostream& out, const TypeInfo& t) {
    out << "## CS." << t.name << "\n\n";
    if (const TypeInfo* base = t.Base()) out << "Base: `" << t.name << " : " << base->name << "`\n\n";
    // The first flag that matches wins, so a static class is called that whatever its other flags
    // say.
    const char* kind = t.isStatic      ? "static class"
                       : t.isValueType ? "value type (copied)"
                       : t.isObject    ? "engine object (weak handle)"
                                       : "class";
    out << "Kind: " << kind << (t.isComponent ? ", component" : "") << "\n\n";
    if (!t.doc.empty()) out << Escape(t.doc) << "\n\n";

    std::vector<const MethodInfo*> ctors = VisibleOverloads(t.constructors);
    if (!ctors.empty()) {
        out << "Constructors:\n\n";
        for (const MethodInfo* m : ctors) out << "- `CS." << m->Signature() << "`\n";
        out << "\n";
    }

    // Properties are sorted into two lists first, so that each section's heading is written only
    // when something follows it.
    std::vector<const PropertyInfo*> statics, instance;
    for (const auto& p : t.properties) {
        if (!p->IsScriptVisible()) continue;
        (p->isStatic ? statics : instance).push_back(p.get());
    }
    // A group may hold only operators or hidden overloads, so a non-empty `staticMethods` is not
    // enough to justify the heading. This test must agree with the filter in the loop that writes
    // the methods.
    bool anyStaticMethod = false;
    for (const auto& [name, g] : t.staticMethods)
        if (!IsOperator(name) && !VisibleOverloads(g).empty()) anyStaticMethod = true;
    if (!statics.empty() || anyStaticMethod) {
        out << "Static members:\n\n";
        for (const PropertyInfo* p : statics)
            out << "- `CS." << t.name << "." << p->name << "`: `" << TypeName(p->type) << "`"
                << (p->CanWrite() ? "" : ", read-only") << (p->doc.empty() ? "" : " - " + Escape(p->doc))
                << "\n";
        for (const auto& [name, g] : t.staticMethods) {
            if (IsOperator(name)) continue;
            for (const MethodInfo* m : VisibleOverloads(g))
                out << "- `CS." << t.name << "." << m->Signature() << "`"
                    << (m->doc.empty() ? "" : " - " + Escape(m->doc)) << "\n";
        }
        out << "\n";
    }

    if (!instance.empty()) {
        out << "| Field / property | Type | Access | Notes |\n|---|---|---|---|\n";
        for (const PropertyInfo* p : instance)
            out << "| `" << p->name << "` | `" << TypeName(p->type) << "` | "
                << (p->CanWrite() ? "read-write" : "read-only") << " | "
                << (p->isField ? "field" : "property") << (p->doc.empty() ? "" : "; " + Escape(p->doc))
                << " |\n";
        out << "\n";
    }

    // The same check as for static methods, to avoid a "Methods" heading with nothing under it.
    bool anyMethod = false;
    for (const auto& [name, g] : t.methods)
        if (!IsOperator(name) && !VisibleOverloads(g).empty()) anyMethod = true;
    if (anyMethod) {
        out << "Methods:\n\n";
        for (const auto& [name, g] : t.methods) {
            if (IsOperator(name)) continue;
            for (const MethodInfo* m : VisibleOverloads(g))
                out << "- `obj:" << m->Signature() << "`" << (m->doc.empty() ? "" : " - " + Escape(m->doc))
                    << "\n";
        }
        out << "\n";
    }

    // Collects the operators that both method lists above skipped, static ones first, so each
    // visible overload is listed in one place.
    std::vector<std::string> ops;
    for (const auto& [name, g] : t.staticMethods)
        if (IsOperator(name))
            for (const MethodInfo* m : VisibleOverloads(g)) ops.push_back(m->Signature());
    for (const auto& [name, g] : t.methods)
        if (IsOperator(name))
            for (const MethodInfo* m : VisibleOverloads(g)) ops.push_back(m->Signature());
    if (!ops.empty()) {
        out << "Metamethods:\n\n";
        for (const std::string& s : ops) out << "- `" << s << "`\n";
        out << "\n";
    }

    // These enums land under their type's heading; WriteLuaApiMarkdown leaves them out of its own
    // list because they name a declaring type.
    for (const EnumInfo* e : t.enums) WriteEnumTable(out, *e);
}

// ---- stubs

const std::set<std::string_view>& Keywords() {
    // Lua's reserved words. The views point at string literals, so they stay valid as long as the
    // set does.
    static const std::set<std::string_view> k = {
        "and", "break", "do",  "else", "elseif", "end",    "false",  "for",  "function", "goto",  "if",
        "in",  "local", "nil", "not",  "or",     "repeat", "return", "then", "true",     "until", "while"};
    return k;
}

// A parameter named "end" would make the stub a syntax error, so it becomes "end_". Use this
// wherever a parameter name is written: the ---@param line and the function header must spell it
// alike.
std::string ParamName(const std::string& name) {
    return Keywords().count(name) ? name + "_" : name;
}

// Lists and maps recurse into their element: a list of lists of Int gives "integer[][]", a map of
// Float gives "table<string, number>". A null type reads as "any". An enum or callable whose
// description is not available falls back to "integer" or "function".
std::string LuaType(const TypeRef* t) {
    if (!t) return "any";
    switch (t->kind) {
        case TypeKind::Void:
            return "nil";
        case TypeKind::Any:
            return "any";
        case TypeKind::Bool:
            return "boolean";
        case TypeKind::Int:
            return "integer";
        case TypeKind::Float:
            return "number";
        case TypeKind::String:
            return "string";
        case TypeKind::Enum:
            return t->Enum() ? t->Enum()->fullName : "integer";
        case TypeKind::List:
            return LuaType(t->element) + "[]";
        case TypeKind::Map:
            return "table<string, " + LuaType(t->element) + ">";
        case TypeKind::Callable:
            return t->Delegate() ? t->Delegate()->name : "function";
        case TypeKind::Script:
            return "table";
        default:
            return t->Name();
    }
}

// Builds the annotation form of a signature; `self` is the owner's name for an instance method and
// null otherwise. For owner Foo, an Int parameter `count` with a default and a Bool result, it
// gives "fun(self: Foo, count?: integer): boolean".
std::string FunType(const MethodInfo& m, const std::string* self) {
    std::string s = "fun(";
    bool first = true;
    if (self) {
        s += "self: " + *self;
        first = false;
    }
    for (const ParamInfo& p : m.params) {
        s += (first ? "" : ", ") + ParamName(p.name) + (p.defaultValue ? "?" : "") + ": " + LuaType(p.type);
        first = false;
    }
    s += ")";
    // A missing or Void result adds nothing after the closing bracket; WriteTypeStub looks for "):
    // " to tell whether a constructor names its result.
    if (m.result && m.result->kind != TypeKind::Void) s += ": " + LuaType(m.result);
    return s;
}

// `overloads` must not be empty, since the first one supplies the doc, the parameters and the
// function header. The rest become ---@overload lines, because a second function of the same name
// would replace the first in Lua. Those lines spell out `self` for instance methods, as a "fun"
// type has no colon form; the header gets it from ":".
void WriteFunctionStub(std::ostream& out, const std::string& owner,
                       const std::vector<const MethodInfo*>& overloads, bool isStatic) {
    const MethodInfo& m = *overloads.front();
    if (!m.doc.empty()) out << "--- " << Escape(m.doc) << "\n";
    for (const ParamInfo& p : m.params)
        out << "---@param " << ParamName(p.name) << (p.defaultValue ? "?" : "") << " " << LuaType(p.type)
            << "\n";
    if (m.result && m.result->kind != TypeKind::Void) out << "---@return " << LuaType(m.result) << "\n";
    for (std::size_t i = 1; i < overloads.size(); ++i)
        out << "---@overload " << FunType(*overloads[i], isStatic ? nullptr : &owner) << "\n";
    out << "function " << owner << (isStatic ? "." : ":") << m.name << "(";
    for (std::size_t i = 0; i < m.params.size(); ++i) out << (i ? ", " : "") << ParamName(m.params[i].name);
    // A raw method also accepts arguments beyond its listed ones, so the header ends in "...".
    if (m.isRaw) out << (m.params.empty() ? "..." : ", ...");
    out << ") end\n\n";
}

// `path` is where the table is assigned, while the annotation uses the full name. LuaType returns
// that same full name for an enum, which ties parameters and fields to this declaration.
void WriteEnumStub(std::ostream& out, const EnumInfo& e, const std::string& path) {
    out << "---@enum " << e.fullName << "\n" << path << " = {\n";
    for (const auto& [name, value] : e.members) out << "    " << name << " = " << value << ",\n";
    out << "}\n\n";
}

void WriteTypeStub(std::ostream& out, const TypeInfo& t) {
    const TypeInfo* base = t.Base();
    // One block per class keeps the file under Lua's limit of locals per function.
    out << "do\n";
    if (!t.doc.empty()) out << "--- " << Escape(t.doc) << "\n";
    // The fields and constructor overloads that follow belong to this class annotation, so nothing
    // may come between them and the `local` line that they describe.
    out << "---@class " << t.name << (base ? " : " + base->name : "") << "\n";
    for (const auto& p : t.properties)
        if (p->IsScriptVisible() && !p->isStatic)
            out << "---@field " << p->name << " " << LuaType(p->type) << (p->CanWrite() ? "" : " read-only")
                << "\n";
    for (const auto& m : t.constructors.overloads)
        if (Visible(*m)) {
            std::string sig = FunType(*m, nullptr);
            // A constructor signature without a result gets the class itself: "fun(x: number)" in
            // class Foo becomes "fun(x: number): Foo". One that already has a result is left
            // alone.
            out << "---@overload " << sig << (sig.find("): ") == std::string::npos ? ": " + t.name : "")
                << "\n";
        }
    // The local and the CS entry are the same table, so members added through the short local name
    // below also appear under CS.
    out << "local " << t.name << " = {}\nCS." << t.name << " = " << t.name << "\n\n";
    // The nil assignment only gives the ---@type line a statement to attach to.
    for (const auto& p : t.properties)
        if (p->IsScriptVisible() && p->isStatic)
            out << "---@type " << LuaType(p->type) << "\n" << t.name << "." << p->name << " = nil\n\n";
    for (const auto& [name, g] : t.staticMethods) {
        auto overloads = VisibleOverloads(g);
        // Operators are left out of the stubs; `overloads` is checked here because
        // WriteFunctionStub reads its first entry.
        if (!overloads.empty() && !IsOperator(name)) WriteFunctionStub(out, t.name, overloads, true);
    }
    for (const auto& [name, g] : t.methods) {
        auto overloads = VisibleOverloads(g);
        if (!overloads.empty() && !IsOperator(name)) WriteFunctionStub(out, t.name, overloads, false);
    }
    // Must come before the closing "end", since the path starts with the class's local.
    for (const EnumInfo* e : t.enums) WriteEnumStub(out, *e, t.name + "." + e->name);
    out << "end\n\n";
}

}  // namespace

void WriteLuaApiMarkdown(std::ostream& out) {
    const TypeRegistry& r = TypeRegistry::Instance();
    out << "# Script API\n\n"
        << "Generated from the type registry; the conventions are in docs/lua-api.md. Every class is the "
           "table\n"
        << "`CS.<ClassName>`; instance members are used as `obj.Name` and `obj:Method(...)`, static members "
           "on\n"
        << "the class table; enumerations are numbers; a Lua function (or nil) goes wherever a callable type "
           "is\n"
        << "expected. Parameters shown with `= value` may be left out.\n\n";
    for (const TypeInfo* t : r.Types()) WriteType(out, *t);
    // Enums with a declaring type were already written by WriteType, so only the rest are
    // gathered, and the heading is skipped if there are none.
    std::vector<const EnumInfo*> topLevel;
    for (const EnumInfo* e : r.Enums())
        if (e->declaringTypeName.empty()) topLevel.push_back(e);
    if (!topLevel.empty()) {
        out << "## Enumerations\n\n";
        for (const EnumInfo* e : topLevel) WriteEnumTable(out, *e);
    }
    out << "## Callable types\n\nA Lua function with these parameters (its results are dropped unless a "
           "result "
           "is shown), or nil for none.\n\n";
    for (const DelegateInfo* d : r.Delegates())
        out << "- `" << d->Signature() << "`" << (d->doc.empty() ? "" : " - " + Escape(d->doc)) << "\n";
    out << "\n";
}

void WriteLuaStubs(std::ostream& out) {
    const TypeRegistry& r = TypeRegistry::Instance();
    // The ---@meta line marks the file as definitions for the language server. The CS table has to
    // exist before the class blocks assign into it. IsNull is spelled out by hand, as it does not
    // come from the registry walk.
    out << "---@meta\n-- Script API annotations, generated from the type registry.\n\n"
        << "---@class CS\nCS = {}\n\n"
        << "--- True for nil and for an engine object that has been destroyed.\n"
        << "---@param obj any\n---@return boolean\nfunction IsNull(obj) end\n\n";
    // These aliases carry the names LuaType returns for callable parameters. A delegate without
    // type information is written as a plain "fun()".
    for (const DelegateInfo* d : r.Delegates()) {
        out << "---@alias " << d->name << " fun(";
        if (d->type) {
            // There may be fewer names than parameter types; with two names for three parameters,
            // the last is called "arg3".
            for (std::size_t i = 0; i < d->type->params.size(); ++i)
                out << (i ? ", " : "")
                    << (i < d->paramNames.size() ? ParamName(d->paramNames[i])
                                                 : "arg" + std::to_string(i + 1))
                    << ": " << LuaType(d->type->params[i]);
        }
        out << ")";
        if (d->type && d->type->result && d->type->result->kind != TypeKind::Void)
            out << ": " << LuaType(d->type->result);
        out << "\n";
    }
    out << "\n";
    for (const TypeInfo* t : r.Types()) WriteTypeStub(out, *t);
    // Enums inside a type were written in that type's block; these go straight into the CS table.
    for (const EnumInfo* e : r.Enums())
        if (e->declaringTypeName.empty()) WriteEnumStub(out, *e, "CS." + e->name);
}

}  // namespace platform
