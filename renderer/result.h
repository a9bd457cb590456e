// Failures as values: a Result holds either a value or the one-line message that the
// program prints on standard error before it exits with status 1.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace clipwright {

struct Error {
    std::string message;
};

inline Error fail(std::string message) { return Error{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    explicit operator bool() const { return !error_; }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

using Status = Result<void>;

}  // namespace clipwright

#define CW_CONCAT_INNER(a, b) a##b
#define CW_CONCAT(a, b) CW_CONCAT_INNER(a, b)

// CW_TRY(status_expr): return the error of a failed Status/Result.
#define CW_TRY(expr)                                              \
    do {                                                          \
        auto&& cw_try_result_ = (expr);                           \
        if (!cw_try_result_) return cw_try_result_.error();       \
    } while (false)

// CW_ASSIGN(decl, result_expr): bind the value of a Result or return its error.
#define CW_ASSIGN(decl, expr) CW_ASSIGN_IMPL(CW_CONCAT(cw_assign_, __LINE__), decl, expr)
#define CW_ASSIGN_IMPL(tmp, decl, expr)       \
    auto tmp = (expr);                        \
    if (!tmp) return tmp.error();             \
    decl = std::move(*tmp)
