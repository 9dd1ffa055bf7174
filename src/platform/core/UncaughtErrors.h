#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace platform {

// What the runtime knows of an error that escaped a listener, a timer, a tween
// or a frame callback.
struct UncaughtError {
    QString message;   // what() of a standard exception, or a description of the thrown value
    QString className; // the demangled class of the thrown value
};

// The runtime's uncaught-error hook. Every place where the runtime calls code
// of the app (event listeners, timers, tweens, frame callbacks) catches what
// escapes and hands it here, then goes on with the next piece of work.
class UncaughtErrors {
public:
    using Handler = std::function<void(const UncaughtError&)>;

    // Replaces the handler; an empty handler restores the default, which logs.
    static void setHandler(Handler handler);

    // Describes the exception and passes it to the handler. Never throws: an
    // exception thrown by the handler itself is logged and dropped.
    static void report(std::exception_ptr error) noexcept;

    // Runs `work`, reporting anything it throws.
    template <typename F>
    static void guard(F&& work) noexcept {
        try {
            std::forward<F>(work)();
        } catch (...) {
            report(std::current_exception());
        }
    }

    static UncaughtError describe(std::exception_ptr error);
};

} // namespace platform
