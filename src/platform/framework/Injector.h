#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace platform {

// The context's small dependency container: at most one shared instance per
// type. A type is mapped either to an instance that exists already or to a
// factory that makes the instance the first time something asks for it; every
// request then gets that same object. A request for an unmapped type gets null.
class Injector {
public:
    Injector() = default;
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;

    template <typename T>
    void mapValue(std::shared_ptr<T> instance) {
        _slots.insert_or_assign(std::type_index(typeid(T)), Slot{std::move(instance), {}});
    }

    template <typename T>
    void mapSingleton(std::function<std::shared_ptr<T>()> factory) {
        _slots.insert_or_assign(
            std::type_index(typeid(T)),
            Slot{nullptr, [make = std::move(factory)]() -> std::shared_ptr<void> { return make(); }});
    }

    template <typename T>
    requires std::is_default_constructible_v<T>
    void mapSingleton() {
        mapSingleton<T>([] { return std::make_shared<T>(); });
    }

    template <typename T>
    bool hasMapping() const {
        return _slots.contains(std::type_index(typeid(T)));
    }

    // The shared instance of T, made now if this is the first request; null
    // when T is not mapped.
    template <typename T>
    std::shared_ptr<T> getInstance() {
        const auto it = _slots.find(std::type_index(typeid(T)));
        if (it == _slots.end()) return nullptr;
        if (!it->second.instance && it->second.factory) {
            // Taken out first: a factory that asks for its own type gets null
            // instead of recursing, and it runs only once.
            auto factory = std::exchange(it->second.factory, {});
            auto made = factory();
            // The factory may have mapped other types meanwhile; look the slot up again.
            _slots[std::type_index(typeid(T))].instance = std::move(made);
        }
        return std::static_pointer_cast<T>(_slots[std::type_index(typeid(T))].instance);
    }

private:
    struct Slot {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
    };
    std::unordered_map<std::type_index, Slot> _slots;
};

} // namespace platform
