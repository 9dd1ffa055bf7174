#pragma once

#include <QString>

#include <cassert>
#include <optional>
#include <utility>

namespace platform {

// The outcome of work that can fail for reasons outside the program's control
// (bad input, a file that cannot be read, a bitmap too large to allocate). The
// caller must look at it; a failure carries a readable reason.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : _value(std::move(value)) {}
    static Result failure(QString reason) { return Result(std::move(reason), 0); }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return *_value;
    }
    const T& value() const& {
        assert(ok());
        return *_value;
    }
    T&& value() && {
        assert(ok());
        return std::move(*_value);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const QString& error() const { return _error; }

private:
    Result(QString reason, int)
        : _error(std::move(reason)) {}

    std::optional<T> _value;
    QString _error;
};

// A Result that carries no value, only success or a reason for failure.
class [[nodiscard]] Status {
public:
    Status() = default;
    static Status failure(QString reason) { return Status(std::move(reason)); }

    bool ok() const { return _error.isNull(); }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return _error; }

private:
    explicit Status(QString reason)
        : _error(reason.isNull() ? QStringLiteral("failed") : std::move(reason)) {}

    QString _error;
};

} // namespace platform
