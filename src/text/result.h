// The one way the core says that something could not be done: a value, or
// the Ukrainian message that tells the user why there is none. Callers must
// look at it ([[nodiscard]]); the message is shown or printed as it stands.
//
// A few callers must tell failures apart (a draft of a newer version, a
// token signed with another key): there the error is a small type of its
// own, Result<T, E>, which a function returns as it is (`return E {…};`).
#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kavenor {

// What a failed operation returns: `return Failure {message};`.
struct Failure
{
    QString message;
};

template <typename T, typename E = QString> class [[nodiscard]] Result
{
    static constexpr bool MESSAGE = std::is_same_v<E, QString>;

public:
    Result(const T &value)
        : state_(std::in_place_index<0>, value)
    {
    }
    Result(T &&value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure) requires MESSAGE
        : state_(std::in_place_index<1>, std::move(failure.message))
    {
    }
    Result(E error) requires(!MESSAGE)
        : state_(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(state_); }
    T &value() & { return std::get<0>(state_); }
    T &&value() && { return std::get<0>(std::move(state_)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T &&operator*() && { return std::get<0>(std::move(state_)); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    // Only when !ok().
    const E &error() const { return std::get<1>(state_); }

    // The value, or nothing (the error dropped).
    std::optional<T> to_optional() const &
    {
        return ok() ? std::optional<T>(value()) : std::nullopt;
    }

private:
    std::variant<T, E> state_;
};

// Done, or why not.
template <typename E> class [[nodiscard]] Result<void, E>
{
    static constexpr bool MESSAGE = std::is_same_v<E, QString>;

public:
    Result() = default;
    Result(Failure failure) requires MESSAGE : error_(std::move(failure.message)) { }
    Result(E error) requires(!MESSAGE)
        : error_(std::move(error))
    {
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const E &error() const { return *error_; }

private:
    std::optional<E> error_;
};

using Status = Result<void>;

} // namespace kavenor
