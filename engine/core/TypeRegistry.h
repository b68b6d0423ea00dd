#pragma once
// Per-class descriptions: how to create a component, which fields a scene file may
// set (and a copy carries over), and which methods may be called by name (timed
// invocation, UI events, cross-module calls such as the ad manager's reward routing).
//
// A class describes itself in a static function:
//   static void describe(ClassBuilder<finishscript>& c) {
//       c.field("AllLevels", &finishscript::AllLevels);
//       c.method("nextlevel", &finishscript::nextlevel);
//   }
// and is registered once with registerClass<finishscript>("finishscript").
#include "Assets.h"
#include "Math.h"
#include "Object.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace kb {

class Component;
class GameObject;

// What the scene loader offers a field's reader while it reads that field. References are only asked
// for here; they are found once the whole tree exists, in the order asked, and what goes wrong then
// is still an error of the field that asked.
class Wiring {
public:
    virtual ~Wiring() = default;
    // Reports a problem with the field being read (or bound); the load fails.
    virtual void error(const std::string& message) = 0;
    // Finds `ref` ("#id", "#id/Child/Sub" or "/Root/Child") once every object of the scene exists and
    // hands it to `bind`. A reference that matches nothing is an error, and `bind` is not called.
    virtual void reference(const std::string& ref, std::function<void(GameObject&, Wiring&)> bind) = 0;
    // Runs `check` once every reference asked for before it has been bound.
    virtual void afterReferences(std::function<void(Wiring&)> check) = 0;
    // The asset table of the engine the scene is built for.
    virtual Assets& assets() = 0;
};

using RemapFn = std::function<Object*(Object*)>;

// One deferred call of a method by name, as UI events carry them.
struct MethodCall {
    Ref<GameObject> target;
    std::string component; // optional class name; empty: the first component that has the method
    std::string method;
    std::string arg;
    bool hasArg = false;
};
using MethodCallList = std::vector<MethodCall>;
// Runs every call whose target still exists.
void invokeAll(const MethodCallList& calls);

template <class T, class = void> struct FieldTraits;

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, Wiring&)> read;
    std::function<void(const Component&, Component&)> copy;
    std::function<void(Component&, const RemapFn&)> remap;
};

struct MethodInfo {
    std::function<void(Component&, const std::string&)> call;
    bool takesArg = false;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::map<std::string, MethodInfo, std::less<>> methods;
    const FieldInfo* field(std::string_view n) const {
        for (auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* method(std::string_view n) const {
        auto it = methods.find(n);
        return it == methods.end() ? nullptr : &it->second;
    }
};

template <class T> class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : m_info(info) {}
    template <class V> ClassBuilder& field(std::string name, V T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const nlohmann::json& j, Wiring& w) {
            FieldTraits<V>::read(static_cast<T&>(c).*member, j, w);
        };
        f.copy = [member](const Component& src, Component& dst) {
            static_cast<T&>(dst).*member = static_cast<const T&>(src).*member;
        };
        f.remap = [member](Component& c, const RemapFn& fn) { FieldTraits<V>::remap(static_cast<T&>(c).*member, fn); };
        m_info.fields.push_back(std::move(f));
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*fn)()) {
        m_info.methods[std::move(name)] = {[fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); }, false};
        return *this;
    }
    ClassBuilder& method(std::string name, void (T::*fn)(std::string)) {
        m_info.methods[std::move(name)] = {[fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); }, true};
        return *this;
    }
    // Fields of a base class, described by the base's own describe().
    template <class B> ClassBuilder& inherit() {
        ClassBuilder<B> b(m_info);
        B::describe(b);
        return *this;
    }

private:
    ClassInfo& m_info;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    template <class T> const ClassInfo& add(const std::string& name) {
        if (auto* existing = find(name)) return *existing;
        auto info = std::make_unique<ClassInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        ClassBuilder<T> b(*info);
        T::describe(b);
        return insert(std::move(info));
    }
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    template <class T> const ClassInfo& require() const {
        const ClassInfo* c = find(std::type_index(typeid(T)));
        KB_ASSERT(c != nullptr, "component class is not registered");
        return *c;
    }

private:
    const ClassInfo& insert(std::unique_ptr<ClassInfo> info);
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> m_byName;
    std::map<std::type_index, const ClassInfo*> m_byType;
};

template <class T> const ClassInfo& registerClass(const std::string& name) { return TypeRegistry::instance().add<T>(name); }

// ---- field value types ----------------------------------------------------------------------------

namespace detail {
// Scene values are read only through these: a value of the wrong type, or one the field cannot hold,
// is refused (false), never thrown, wrapped or turned into infinity.
template <class T> bool readNumber(const nlohmann::json& j, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) return false;
        const double d = j.get<double>();
        if (!(d >= -static_cast<double>(std::numeric_limits<T>::max()) &&
              d <= static_cast<double>(std::numeric_limits<T>::max())))
            return false;
        out = static_cast<T>(d);
        return true;
    } else {
        if (j.is_number_unsigned()) {
            const auto u = j.get<nlohmann::json::number_unsigned_t>();
            if (!std::in_range<T>(u)) return false;
            out = static_cast<T>(u);
            return true;
        }
        if (!j.is_number_integer()) return false;
        const auto i = j.get<nlohmann::json::number_integer_t>();
        if (!std::in_range<T>(i)) return false;
        out = static_cast<T>(i);
        return true;
    }
}

template <class T> std::string integerRange() {
    return "expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max());
}

inline bool readFloats(const nlohmann::json& j, float* out, size_t n, Wiring& w) {
    if (!j.is_array() || j.size() != n) {
        w.error("expected an array of " + std::to_string(n) + " numbers");
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!readNumber(j[i], out[i])) {
            w.error("expected a number at index " + std::to_string(i));
            return false;
        }
    }
    return true;
}
} // namespace detail

template <class T> struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    static void read(T& v, const nlohmann::json& j, Wiring& w) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) return w.error("expected true or false");
            v = j.get<bool>();
        } else if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            if (!j.is_number_integer()) return w.error("expected an integer");
            U u{};
            if (!detail::readNumber(j, u)) return w.error(detail::integerRange<U>());
            v = static_cast<T>(u);
        } else if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) return w.error("expected an integer");
            if (!detail::readNumber(j, v)) return w.error(detail::integerRange<T>());
        } else {
            if (!j.is_number()) return w.error("expected a number");
            if (!detail::readNumber(j, v)) return w.error("the number is too large for this field");
        }
    }
    static void remap(T&, const RemapFn&) {}
};

template <> struct FieldTraits<std::string> {
    static void read(std::string& v, const nlohmann::json& j, Wiring& w) {
        if (!j.is_string()) return w.error("expected a string");
        v = j.get<std::string>();
    }
    static void remap(std::string&, const RemapFn&) {}
};

template <> struct FieldTraits<Vec3> {
    static void read(Vec3& v, const nlohmann::json& j, Wiring& w) { detail::readFloats(j, &v.x, 3, w); }
    static void remap(Vec3&, const RemapFn&) {}
};
template <> struct FieldTraits<Vec2> {
    static void read(Vec2& v, const nlohmann::json& j, Wiring& w) { detail::readFloats(j, &v.x, 2, w); }
    static void remap(Vec2&, const RemapFn&) {}
};
template <> struct FieldTraits<Color> {
    static void read(Color& v, const nlohmann::json& j, Wiring& w);
    static void remap(Color&, const RemapFn&) {}
};

template <class T> struct FieldTraits<Ref<T>> {
    static void read(Ref<T>& v, const nlohmann::json& j, Wiring& w) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) return w.error("expected a reference such as \"#id\"");
        std::string ref = j.get<std::string>();
        w.reference(ref, [&v, ref](GameObject& obj, Wiring& bound) {
            if constexpr (std::is_same_v<T, GameObject>) {
                v = &obj;
            } else {
                T* c = resolveComponent(&obj);
                if (!c) return bound.error("object '" + ref + "' has no component of the field's type");
                v = c;
            }
        });
    }
    static T* resolveComponent(GameObject* obj);
    static void remap(Ref<T>& v, const RemapFn& fn) {
        if (!v.raw()) return;
        v = static_cast<T*>(fn(static_cast<Object*>(v.raw())));
    }
};

template <class A> struct AssetTraits {
    static void read(A*& v, const nlohmann::json& j, Wiring& w) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) return w.error("expected an asset name");
        auto name = j.get<std::string>();
        if constexpr (std::is_same_v<A, Sprite>) v = w.assets().sprite(name);
        else if constexpr (std::is_same_v<A, AudioClip>) v = w.assets().clip(name);
        else if constexpr (std::is_same_v<A, Texture>) v = w.assets().texture(name);
        else {
            v = w.assets().text(name);
            if (!v) w.error("cannot read the text asset '" + name + "'");
        }
    }
    static void remap(A*&, const RemapFn&) {}
};
template <> struct FieldTraits<Sprite*> : AssetTraits<Sprite> {};
template <> struct FieldTraits<AudioClip*> : AssetTraits<AudioClip> {};
template <> struct FieldTraits<Texture*> : AssetTraits<Texture> {};
template <> struct FieldTraits<TextAsset*> : AssetTraits<TextAsset> {};

template <class T> struct FieldTraits<std::vector<T>> {
    static void read(std::vector<T>& v, const nlohmann::json& j, Wiring& w) {
        if (!j.is_array()) return w.error("expected an array");
        v.clear();
        v.resize(j.size());
        // Element storage must not move once deferred references point into it.
        for (size_t i = 0; i < j.size(); ++i) FieldTraits<T>::read(v[i], j[i], w);
    }
    static void remap(std::vector<T>& v, const RemapFn& fn) {
        for (auto& e : v) FieldTraits<T>::remap(e, fn);
    }
};

template <> struct FieldTraits<MethodCall> {
    static void read(MethodCall& v, const nlohmann::json& j, Wiring& w);
    static void remap(MethodCall& v, const RemapFn& fn) { FieldTraits<Ref<GameObject>>::remap(v.target, fn); }
};

} // namespace kb

#include "GameObject.h"

namespace kb {
template <class T> T* FieldTraits<Ref<T>>::resolveComponent(GameObject* obj) { return obj->get<T>(); }
} // namespace kb
