#pragma once
// Base of everything that lives in a scene. Code outside the tree (timers, SDK
// callbacks, other scenes) holds a Ref, which turns null once the object is gone.
#include "Assert.h"

#include <memory>

namespace kb {

class Object {
public:
    Object() : m_life(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    std::weak_ptr<char> lifeToken() const { return m_life; }

private:
    std::shared_ptr<char> m_life;
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_ptr(p) {
        if (p) m_life = static_cast<const Object*>(p)->lifeToken();
    }
    template <class U> Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

    T* get() const { return m_ptr && !m_life.expired() ? m_ptr : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        KB_ASSERT(p != nullptr, "use of a destroyed or unset reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    // The raw pointer even if expired; only for identity (remapping copies).
    T* raw() const { return m_ptr; }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_life;
};

} // namespace kb
