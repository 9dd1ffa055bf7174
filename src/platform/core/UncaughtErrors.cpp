/*
 * Turns an exception that escaped app code into a class name and a message, and hands them to one
 * process-wide handler, or to the log when none is set. report() runs both describe() and the
 * handler inside its own try block, since an exception leaving a noexcept function would end the
 * program.
 */
#include "platform/core/UncaughtErrors.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {
namespace {

UncaughtErrors::Handler& handlerSlot() {
    static UncaughtErrors::Handler handler;
    return handler;
}

QString demangle(const char* mangled) {
    int status = 0;
    // __cxa_demangle() allocates the name with malloc, so it has to be released with free().
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? QString::fromUtf8(name.get()) : QString::fromUtf8(mangled);
}

QString currentExceptionClass() {
    // Gives a type only while an exception is being handled, so call this from inside a catch
    // block.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? demangle(type->name()) : QStringLiteral("unknown");
}

} // namespace

void UncaughtErrors::setHandler(Handler handler) {
    handlerSlot() = std::move(handler);
}

UncaughtError UncaughtErrors::describe(std::exception_ptr error) {
    UncaughtError described;
    try {
        // Rethrowing is the way to look inside an exception_ptr; `error` must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        described.message = QString::fromUtf8(e.what());
        // typeid on the reference yields the class actually thrown, such as std::out_of_range, not
        // std::exception.
        described.className = demangle(typeid(e).name());
    } catch (...) {
        described.className = currentExceptionClass();
        described.message = QStringLiteral("thrown value of type ") + described.className;
    }
    return described;
}

void UncaughtErrors::report(std::exception_ptr error) noexcept {
    try {
        const UncaughtError described = describe(error);
        if (const Handler& handler = handlerSlot()) {
            handler(described);
        } else {
            qWarning().noquote() << "Uncaught error:" << described.className << described.message;
        }
    } catch (...) {
        qWarning("Uncaught error: the uncaught-error handler itself threw");
    }
}

} // namespace platform
