// The one way the core says that something could not be done: a value, or
// the Ukrainian message that tells the user why there is none. Callers must
// look at it ([[nodiscard]]); the message is shown or printed as it stands.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace kavenor {

// What a failed operation returns: `return Failure {message};`.
struct Failure
{
    QString message;
};

template <typename T> class [[nodiscard]] Result
{
public:
    Result(const T &value)
        : state_(std::in_place_index<0>, value)
    {
    }
    Result(T &&value)
        : state_(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Failure failure)
        : state_(std::in_place_index<1>, std::move(failure.message))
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
    const QString &error() const { return std::get<1>(state_); }

    // The value, or nothing (the message dropped).
    std::optional<T> to_optional() const &
    {
        return ok() ? std::optional<T>(value()) : std::nullopt;
    }

private:
    std::variant<T, QString> state_;
};

// Done, or the message why not.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Failure failure)
        : error_(std::move(failure.message))
    {
    }

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    // Only when !ok().
    const QString &error() const { return *error_; }

private:
    std::optional<QString> error_;
};

using Status = Result<void>;

} // namespace kavenor
