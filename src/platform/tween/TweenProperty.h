#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// One numeric property that a tween can move: how to read and write it, and
// who it belongs to. Two descriptors name the same property when their
// target and name are equal; that is how a new motion finds and takes over an
// older one on the same property.
//
// Targets are compared as addresses of whole objects (see identityOf), so a
// property named through a base-class pointer still matches.
//
// A descriptor made from a shared_ptr watches its object: once the object is
// gone the property is dropped from any motion instead of being written. One
// made from plain functions is the caller's to keep valid while it moves.
class TweenProperty {
public:
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;

    // `target` is the identity of the object the property belongs to
    // (identityOf of a pointer to it).
    TweenProperty(const void* target, QString name, Getter get, Setter set)
        : _target(target)
        , _name(std::move(name))
        , _get(std::move(get))
        , _set(std::move(set)) {}

    // A property of `object` read and written through its member functions.
    // Owner is the class that declares them (the object's class or a base).
    template <typename T, typename Owner>
    requires std::is_base_of_v<Owner, T>
    static TweenProperty member(const std::shared_ptr<T>& object, QString name, double (Owner::*get)() const,
                                void (Owner::*set)(double)) {
        Owner* raw = object.get();
        TweenProperty property(
            identityOf(object.get()), std::move(name), [raw, get] { return (raw->*get)(); },
            [raw, set](double value) { (raw->*set)(value); });
        property._lifetime = std::weak_ptr<const void>(std::static_pointer_cast<const void>(object));
        return property;
    }

    // The placement and looks of display objects, and of anything else with
    // the same accessors.
    template <typename T>
    static TweenProperty x(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("x"), &T::x, &T::setX);
    }
    template <typename T>
    static TweenProperty y(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("y"), &T::y, &T::setY);
    }
    template <typename T>
    static TweenProperty alpha(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("alpha"), &T::alpha, &T::setAlpha);
    }
    template <typename T>
    static TweenProperty scaleX(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("scaleX"), &T::scaleX, &T::setScaleX);
    }
    template <typename T>
    static TweenProperty scaleY(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("scaleY"), &T::scaleY, &T::setScaleY);
    }
    template <typename T>
    static TweenProperty rotation(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("rotation"), &T::rotation, &T::setRotation);
    }
    template <typename T>
    static TweenProperty width(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("width"), &T::width, &T::setWidth);
    }
    template <typename T>
    static TweenProperty height(const std::shared_ptr<T>& o) {
        return member(o, QStringLiteral("height"), &T::height, &T::setHeight);
    }

    // The address that stands for `object` as a target: that of the whole
    // object for polymorphic classes, whatever base the pointer is typed as.
    template <typename T>
    static const void* identityOf(const T* object) {
        if constexpr (std::is_polymorphic_v<T>) {
            return object ? dynamic_cast<const void*>(object) : nullptr;
        } else {
            return object;
        }
    }

    const void* target() const { return _target; }
    const QString& name() const { return _name; }
    bool sameAs(const TweenProperty& other) const { return _target == other._target && _name == other._name; }

    // False once a watched object is gone.
    bool alive() const { return !_lifetime || !_lifetime->expired(); }
    double get() const { return _get(); }
    void set(double value) const { _set(value); }

private:
    const void* _target;
    QString _name;
    Getter _get;
    Setter _set;
    std::optional<std::weak_ptr<const void>> _lifetime;
};

} // namespace platform
