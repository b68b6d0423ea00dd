#pragma once
// The preference store: 32-bit signed integers under case-sensitive string keys.
// A missing key reads 0. Writes are seen at once; a backend persists them when
// save() is called (the engine does so at the end of every frame that changed
// something, and at quit).
//
// More than one process may use one store (the game and `kerbloom prefs`, two
// copies of the tool). So a save hands the backend only the keys this store
// changed since it last read them; the backend writes those over what it holds
// now and gives back the result, which becomes what this store reads. A save
// therefore never undoes another process's write of a key this one left alone,
// and shows what others wrote since. Keys are never removed, so a change is
// always a write.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kb {

// Every value of a store, ordered by key (byte-wise), as backends persist them.
using PrefValues = std::map<std::string, int32_t, std::less<>>;
using PrefKeys = std::set<std::string, std::less<>>;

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
        m_changed.emplace(key);
        m_dirty = true;
    }
    bool hasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }
    const PrefValues& all() const { return m_values; }
    bool dirty() const { return m_dirty; }
    // The keys written since the store last read its backend (at load or at a save).
    const PrefKeys& changed() const { return m_changed; }

    // Persists the changes if there are any since the last successful save; the
    // store then holds what the backend holds, changes of other processes included.
    // False when the backend could not write them (it logs why); they stay dirty.
    bool save() {
        if (!m_dirty) return true;
        PrefValues stored;
        if (!persist(m_values, m_changed, stored)) return false;
        m_values = std::move(stored);
        m_changed.clear();
        m_dirty = false;
        return true;
    }

    // The same save in three steps, for a caller that leaves the slow middle one (the file, its
    // flushes, the merge with other processes) to another thread. handOver() and takeBack() run
    // on the store's own thread, write() on any one thread while nothing else saves this store.
    // Between them the store reads and writes as usual; what changes meanwhile goes in the next
    // save, and takeBack() keeps it over what the backend gave back.
    struct Handover {
        PrefValues values;
        PrefKeys changed;
        PrefValues stored;
        bool saved = false;
    };
    std::optional<Handover> handOver() {
        if (!m_dirty) return std::nullopt;
        Handover h{m_values, std::move(m_changed), {}, false};
        m_changed.clear();
        m_dirty = false;
        return h;
    }
    void write(Handover& h) { h.saved = persist(h.values, h.changed, h.stored); }
    void takeBack(Handover&& h) {
        if (!h.saved) {
            // Still unsaved: those keys go again with the next save.
            m_changed.merge(h.changed);
            m_dirty = true;
            return;
        }
        for (const auto& key : m_changed) h.stored[key] = m_values.find(key)->second;
        m_values = std::move(h.stored);
    }

protected:
    // Writes the `changed` keys of `values` over what the backend holds now. On
    // success `stored` is everything the backend then holds.
    virtual bool persist(const PrefValues& values, const PrefKeys& changed, PrefValues& stored) = 0;
    // For backends that load at start.
    void replaceAll(PrefValues values) {
        m_values = std::move(values);
        m_changed.clear();
        m_dirty = false;
    }
    // For backends that recovered values from somewhere other than their main copy
    // and want the next save() to write them back even if nothing changes.
    void markDirty() { m_dirty = true; }

private:
    PrefValues m_values;
    PrefKeys m_changed;
    bool m_dirty = false;
};

// Keeps everything in memory; for tests and for runs that must leave no trace.
class MemoryPrefStore final : public PrefStore {
public:
    int saves() const { return m_saves; }

protected:
    bool persist(const PrefValues& values, const PrefKeys&, PrefValues& stored) override {
        ++m_saves;
        stored = values;
        return true;
    }

private:
    int m_saves = 0;
};

} // namespace kb
