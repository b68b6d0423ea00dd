#pragma once
// An SDK event the game subscribes to. The SDK raises it only from the main-thread queue's drain,
// so handlers run on the main thread (the thread that made the event, as the game makes its ads
// there); a raise from anywhere else is refused with an error line.
//
// subscribe() returns a Subscription that releases the handler when it goes (the model is EnTT's
// scoped_connection): the subscriber keeps it for as long as it wants to hear the event, and
// nothing is left registered when the subscriber, or the event, is gone.
#include "MainThreadQueue.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kb::sdk {

// A handler's place in an event, released in the destructor (or by release()). Move-only; an
// empty one, or one whose event has gone, releases nothing.
class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept : m_release(std::exchange(other.m_release, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            release();
            m_release = std::exchange(other.m_release, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { release(); }

    // The handler hears no more raises; a second call does nothing.
    void release() {
        if (auto fn = std::exchange(m_release, nullptr)) fn();
    }
    // Still holding a handler's place (its event may have gone meanwhile).
    explicit operator bool() const { return m_release != nullptr; }

  private:
    template <class> friend class Event;
    explicit Subscription(std::function<void()> release) : m_release(std::move(release)) {}
    std::function<void()> m_release;
};

template <class Arg> class Event {
  public:
    using Handler = std::function<void(const Arg&)>;

    // Handlers run in subscription order, each while its Subscription lives.
    Subscription subscribe(Handler h) {
        int id = ++m_state->next;
        m_state->handlers.emplace_back(id, std::move(h));
        std::weak_ptr<State> state = m_state;
        return Subscription([state, id] {
            if (auto s = state.lock()) std::erase_if(s->handlers, [id](const auto& p) { return p.first == id; });
        });
    }
    size_t handlerCount() const { return m_state->handlers.size(); }

    // Runs the handlers subscribed when the raise began; a handler may subscribe or release.
    void raise(const Arg& arg) const {
        if (!detail::checkMainThread(m_main, "an SDK event")) return;
        auto handlers = m_state->handlers;
        for (auto& [id, h] : handlers)
            if (h) h(arg);
    }

  private:
    // Shared with the subscriptions, which hold it weakly: one outliving the event finds nothing.
    struct State {
        std::vector<std::pair<int, Handler>> handlers;
        int next = 0;
    };
    std::thread::id m_main = std::this_thread::get_id();
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kb::sdk
