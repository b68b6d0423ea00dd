/*
 * Keeps the process-wide table of component classes, found by name or by C++ type, and turns scene
 * JSON into colours and deferred method calls. A method call is resolved twice: read() checks,
 * once references are bound, that some component has the method, and invokeAll() later searches
 * the target again by the same rule and runs what it finds.
 */
#include "TypeRegistry.h"

#include "Log.h"

#include <cstdio>

namespace kb {

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

// The name must be new, which add() ensures by calling find() first: emplace would not store a
// duplicate, and m_byType would keep a dangling pointer. m_byName owns the description; m_byType
// only points at it.
const ClassInfo& TypeRegistry::insert(std::unique_ptr<ClassInfo> info) {
    const ClassInfo* raw = info.get();
    m_byType[info->type] = raw;
    m_byName.emplace(info->name, std::move(info));
    return *raw;
}

const ClassInfo* TypeRegistry::find(std::string_view name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second.get();
}

const ClassInfo* TypeRegistry::find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second;
}

void FieldTraits<Color>::read(Color& v, const nlohmann::json& j, Wiring& w) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha stays 255 when only six digits are given: "#ff0080" becomes 1, 0, 128/255, 1.
        unsigned r = 0, g = 0, b = 0, a = 255;
        if (s.size() == 7 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3) {
        } else if (s.size() == 9 && s[0] == '#' && std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4) {
        } else {
            return w.error("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        }
        v = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return;
    }
    if (j.is_array() && j.size() == 3) {
        detail::readFloats(j, &v.r, 3, w);
        v.a = 1;
        return;
    }
    detail::readFloats(j, &v.r, 4, w);
}

void FieldTraits<MethodCall>::read(MethodCall& v, const nlohmann::json& j, Wiring& w) {
    if (!j.is_object() || !j.contains("target") || !j.contains("method") || !j["method"].is_string())
        return w.error("expected {\"target\": \"#id\", \"method\": \"name\"}");
    v.method = j["method"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) return w.error("\"component\" must be a class name");
        v.component = j["component"].get<std::string>();
    }
    if (j.contains("arg")) {
        if (!j["arg"].is_string()) return w.error("\"arg\" must be a string");
        v.arg = j["arg"].get<std::string>();
        v.hasArg = true;
    }
    FieldTraits<Ref<GameObject>>::read(v.target, j["target"], w);
    std::string method = v.method, component = v.component;
    MethodCall* call = &v;
    // The target is still unbound here, so the check has to wait. It captures the address of v,
    // which must not move before then; a vector field is resized before its elements are read for
    // this reason.
    w.afterReferences([call, method, component](Wiring& bound) {
        GameObject* t = call->target.get();
        if (!t) return;
        for (auto& c : t->components()) {
            if (!component.empty() && c->classInfo().name != component) continue;
            if (c->classInfo().method(method)) return;
        }
        bound.error("no component on '" + t->name() + "' has a method '" + method + "'");
    });
}

void invokeAll(const MethodCallList& calls) {
    // Copy first: a handler may load a scene or change the list's owner.
    MethodCallList copy = calls;
    for (auto& call : copy) {
        GameObject* t = call.target.get();
        if (!t) continue;
        Component* target = nullptr;
        for (auto& c : t->components()) {
            if (!call.component.empty() && c->classInfo().name != call.component) continue;
            if (c->classInfo().method(call.method)) {
                target = c.get();
                break;
            }
        }
        if (!target) {
            logError("no method " + call.method + " on " + t->name());
            continue;
        }
        // Called only after the loop over components has ended, so a handler that changes the
        // component list cannot upset the iteration.
        target->classInfo().method(call.method)->call(*target, call.arg);
    }
}

} // namespace kb
