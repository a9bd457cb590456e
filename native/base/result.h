// Failures are values: every operation that can fail returns Result<T>, which holds either
// the value or the finished sentence the interface shows. A sentence may begin with a
// machine-readable code in upper case followed by a colon ("REMOTE_CHANGED: ...").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace talvoy {

struct Failure {
    std::string message;

    // The upper-case code in front of the message ("REMOTE_CHANGED"), or empty when none.
    std::string_view code() const;
    bool operator==(const Failure&) const = default;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(const T& value) : state_(value) {}
    Result(T&& value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}
    template <class U>
        requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
                 !std::is_same_v<std::decay_t<U>, Failure> &&
                 !std::is_same_v<std::decay_t<U>, Result<T>>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<1>(state_); }
    const std::string& error() const { return failure().message; }

    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const { return *failure_; }
    const std::string& error() const { return failure_->message; }

private:
    std::optional<Failure> failure_;
};

inline std::string_view Failure::code() const {
    const auto colon = message.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = message[i];
        if (!((c >= 'A' && c <= 'Z') || c == '_' || (c >= '0' && c <= '9'))) return {};
    }
    return std::string_view(message).substr(0, colon);
}

}  // namespace talvoy

#define TALVOY_CONCAT_INNER(a, b) a##b
#define TALVOY_CONCAT(a, b) TALVOY_CONCAT_INNER(a, b)

// Returns the failure of `expr` from the enclosing function, or binds its value to `decl`.
//   TALVOY_TRY(auto text, read_text(path));
#define TALVOY_TRY(decl, expr)                                        \
    auto TALVOY_CONCAT(talvoy_try_, __LINE__) = (expr);               \
    if (!TALVOY_CONCAT(talvoy_try_, __LINE__).ok())                   \
        return TALVOY_CONCAT(talvoy_try_, __LINE__).failure();        \
    decl = std::move(*TALVOY_CONCAT(talvoy_try_, __LINE__))

// Returns the failure of a Result<void> expression from the enclosing function.
#define TALVOY_CHECK(expr)                                            \
    do {                                                              \
        auto talvoy_check_result = (expr);                            \
        if (!talvoy_check_result.ok()) return talvoy_check_result.failure(); \
    } while (0)
