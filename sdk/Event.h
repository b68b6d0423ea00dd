#pragma once
// An SDK event the game subscribes to. The SDK raises it only from the main-thread queue's drain,
// so handlers run on the main thread (the thread that made the event, as the game makes its ads
// there); a raise from anywhere else is refused with an error line.
#include "MainThreadQueue.h"

#include <functional>
#include <utility>
#include <vector>

namespace kb::sdk {

template <class Arg> class Event {
  public:
    using Handler = std::function<void(const Arg&)>;

    // Handlers run in subscription order. Returns an id for unsubscribe().
    int subscribe(Handler h) {
        int id = ++m_next;
        m_handlers.emplace_back(id, std::move(h));
        return id;
    }
    Event& operator+=(Handler h) {
        subscribe(std::move(h));
        return *this;
    }
    void unsubscribe(int id) {
        std::erase_if(m_handlers, [id](const auto& p) { return p.first == id; });
    }
    size_t handlerCount() const { return m_handlers.size(); }

    // Runs the handlers subscribed when the raise began; a handler may subscribe or unsubscribe.
    void raise(const Arg& arg) const {
        if (!detail::checkMainThread(m_main, "an SDK event")) return;
        auto handlers = m_handlers;
        for (auto& [id, h] : handlers)
            if (h) h(arg);
    }

  private:
    std::thread::id m_main = std::this_thread::get_id();
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_next = 0;
};

} // namespace kb::sdk
