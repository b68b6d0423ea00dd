#pragma once
// The preference store: 32-bit signed integers under case-sensitive string keys.
// A missing key reads 0. Writes are seen at once; a backend persists them when
// save() is called (the engine does so at the end of every frame that changed
// something, and at quit).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kb {

// Every value of a store, ordered by key (byte-wise), as backends persist them.
using PrefValues = std::map<std::string, int32_t, std::less<>>;

class PrefStore {
public:
    virtual ~PrefStore() = default;

    int32_t getInt(std::string_view key) const {
        auto it = m_values.find(key);
        return it == m_values.end() ? 0 : it->second;
    }
    void setInt(std::string_view key, int32_t value) {
        auto it = m_values.find(key);
        if (it == m_values.end()) m_values.emplace(std::string(key), value);
        else if (it->second == value) return;
        else it->second = value;
        m_dirty = true;
    }
    bool hasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }
    const std::map<std::string, int32_t, std::less<>>& all() const { return m_values; }
    bool dirty() const { return m_dirty; }

    // Persists the values if they changed since the last successful save.
    // False when the backend could not write them (it logs why); they stay dirty.
    bool save() {
        if (!m_dirty) return true;
        if (!persist(m_values)) return false;
        m_dirty = false;
        return true;
    }

protected:
    virtual bool persist(const std::map<std::string, int32_t, std::less<>>& values) = 0;
    // For backends that load at start.
    void replaceAll(std::map<std::string, int32_t, std::less<>> values) {
        m_values = std::move(values);
        m_dirty = false;
    }
    // For backends that recovered values from somewhere other than their main copy
    // and want the next save() to write them back even if nothing changes.
    void markDirty() { m_dirty = true; }

private:
    std::map<std::string, int32_t, std::less<>> m_values;
    bool m_dirty = false;
};

// Keeps everything in memory; for tests and for runs that must leave no trace.
class MemoryPrefStore final : public PrefStore {
public:
    int saves() const { return m_saves; }

protected:
    bool persist(const std::map<std::string, int32_t, std::less<>>&) override {
        ++m_saves;
        return true;
    }

private:
    int m_saves = 0;
};

} // namespace kb
