// Strict readers that turn JSON values into records and plain values. The failure texts follow
// the wording users know from serde: "missing field `jobId`", "invalid type: integer `7`,
// expected a string", "invalid value: integer `-1`, expected u64", ...
//
// A record is read either from an object (members in any order, unknown members ignored) or
// from an array holding the members' values in declaration order:
//
//   struct JobIdInput { std::string job_id; std::optional<uint64_t> limit; };
//
//   Result<JobIdInput> read_job_id_input(const Json& v) {
//       RecordReader r(v, "JobIdInput", {"jobId", "limit"});
//       JobIdInput out;
//       r.required("jobId", out.job_id);
//       r.optional("limit", out.limit);
//       return r.finish(std::move(out));
//   }
//
// Nested records, enumerations and other custom values take a reader function:
//   r.required("session", out.session, read_session);
//   r.required("items", out.items, read_item);          // std::vector<Item>, read per element
//   r.required("kind", out.kind, variants({"image", "video"}));
//
// When several members are wrong, the first failure in the order of the input text wins,
// then missing members in declaration order — as a streaming reader would report them.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::json {

// How a value shows up in a reason: "integer `7`", "string" (never its text), "null", "map", ...
std::string describe_unexpected(const Json& value);

// "invalid type: <what the value is>, expected <expected>"
Failure invalid_type(const Json& value, std::string_view expected);
// "invalid value: <what the value is>, expected <expected>"
Failure invalid_value(const Json& value, std::string_view expected);
// "invalid length <length>, expected <expected>"
Failure invalid_length(std::size_t length, std::string_view expected);
Failure missing_field(std::string_view key);
Failure duplicate_field(std::string_view key);
// "unknown variant `<name>`, expected one of `a`, `b`" (or "expected `a`" for a single one).
Failure unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants);

// Reads a string naming one of `variants` (a unit-only enumeration).
Result<std::string> read_variant(const Json& value, std::initializer_list<std::string_view> variants);

// A reader function for read_variant, to pass to RecordReader::required/optional.
std::function<Result<std::string>(const Json&)> variants(std::initializer_list<std::string_view> names);

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type { using Element = T; };
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using Element = T; };
template <class T> struct IsStringMap : std::false_type {};
template <class T> struct IsStringMap<std::map<std::string, T>> : std::true_type { using Element = T; };

template <class T> constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else return "integer";
}

Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name);
Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name);
Result<std::string> read_string(const Json& value);
Result<bool> read_bool(const Json& value);
Result<double> read_double(const Json& value);

}  // namespace detail

// Reads a plain value: std::string, bool, the fixed-width integers, double, Json (anything),
// std::optional<T> (null is absent), std::vector<T> and std::map<std::string, T>.
template <class T>
Result<T> read_value(const Json& value);

// Reads a sequence whose elements are read by `element`.
template <class T, class Reader>
Result<std::vector<T>> read_sequence(const Json& value, Reader&& element) {
    if (!value.is_array()) return invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const Json& item : value) {
        Result<T> read = element(item);
        if (!read) return read.failure();
        out.push_back(std::move(*read));
    }
    return out;
}

template <class T>
Result<T> read_value(const Json& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return detail::read_string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return detail::read_bool(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return detail::read_double(value);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        auto read = detail::read_unsigned(value, std::numeric_limits<T>::max(), detail::integer_name<T>());
        if (!read) return read.failure();
        return static_cast<T>(*read);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        auto read = detail::read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                        detail::integer_name<T>());
        if (!read) return read.failure();
        return static_cast<T>(*read);
    } else if constexpr (detail::IsOptional<T>::value) {
        using E = typename detail::IsOptional<T>::Element;
        if (value.is_null()) return T{};
        auto read = read_value<E>(value);
        if (!read) return read.failure();
        return T{std::move(*read)};
    } else if constexpr (detail::IsVector<T>::value) {
        using E = typename detail::IsVector<T>::Element;
        return read_sequence<E>(value, [](const Json& item) { return read_value<E>(item); });
    } else if constexpr (detail::IsStringMap<T>::value) {
        using E = typename detail::IsStringMap<T>::Element;
        if (!value.is_object()) return invalid_type(value, "a map");
        T out;
        for (const auto& [key, item] : value.items()) {
            auto read = read_value<E>(item);
            if (!read) return read.failure();
            out.emplace(key, std::move(*read));
        }
        return out;
    } else {
        static_assert(sizeof(T) == 0, "read_value: give this type a reader function");
    }
}

// Parses `text` strictly and reads it with `reader` (a function Result<T>(const Json&)).
template <class Reader>
auto read_text(std::string_view text, Reader&& reader) -> std::invoke_result_t<Reader&, const Json&> {
    auto value = parse(text);
    if (!value) return value.failure();
    return reader(*value);
}

// Sets `key` on the object `out` unless `value` is empty: records leave out what they do not hold.
template <class T>
void set_optional(Json& out, std::string_view key, const std::optional<T>& value) {
    if (value) out[std::string(key)] = *value;
}

// Reads the members of one record; see the top of this file.
class RecordReader {
public:
    // `name` is the record's type name ("JobIdInput" or "struct JobIdInput"); `fields` are the
    // member keys in declaration order, which is also the order of the array form. `value` must
    // outlive the reader.
    RecordReader(const Json& value, std::string_view name, std::initializer_list<std::string_view> fields);

    template <class T>
    RecordReader& required(std::string_view key, T& out) {
        return required(key, out, [](const Json& v) { return read_value<T>(v); });
    }

    template <class T>
    RecordReader& optional(std::string_view key, std::optional<T>& out) {
        return optional(key, out, [](const Json& v) { return read_value<T>(v); });
    }

    // `reader` returns Result<T>, or Result<E> when T is std::vector<E> (read per element).
    template <class T, class Reader>
    RecordReader& required(std::string_view key, T& out, Reader&& reader) {
        const Json* member = find(key, /*required=*/true);
        if (member) take(key, read_with<T>(*member, reader), out);
        return *this;
    }

    // Absent or null leaves `out` empty.
    template <class T, class Reader>
    RecordReader& optional(std::string_view key, std::optional<T>& out, Reader&& reader) {
        const Json* member = find(key, /*required=*/false);
        if (!member || member->is_null()) {
            out.reset();
            return *this;
        }
        T value{};
        if (take(key, read_with<T>(*member, reader), value)) out = std::move(value);
        return *this;
    }

    // Like optional, but an absent or null member leaves `out` at `fallback`.
    template <class T>
    RecordReader& defaulted(std::string_view key, T& out, T fallback) {
        std::optional<T> read;
        optional(key, read);
        out = read ? std::move(*read) : std::move(fallback);
        return *this;
    }

    // The array form must hold exactly the declared members: a longer array is refused with the
    // same "struct <name> with <n> elements" reason as a shorter one, not "fewer elements".
    RecordReader& exact_length() {
        exact_length_ = true;
        return *this;
    }

    // True while no member has failed.
    bool ok() const;

    // The record, or the first failure.
    template <class T>
    Result<T> finish(T out) {
        if (auto failure = finish_failure()) return std::move(*failure);
        return Result<T>(std::move(out));
    }

private:
    Failure length_failure() const;

    template <class T, class Reader>
    static Result<T> read_with(const Json& member, Reader& reader) {
        using Returned = std::decay_t<std::invoke_result_t<Reader&, const Json&>>;
        if constexpr (std::is_same_v<Returned, Result<T>>) {
            return reader(member);
        } else if constexpr (std::is_constructible_v<Result<T>, Returned> && !detail::IsVector<T>::value) {
            return Result<T>(reader(member));
        } else {
            static_assert(detail::IsVector<T>::value, "reader must return Result<T> or Result<element>");
            using E = typename detail::IsVector<T>::Element;
            return read_sequence<E>(member, reader);
        }
    }

    template <class T>
    bool take(std::string_view key, Result<T>&& read, T& out) {
        if (!read) {
            record_failure(key, read.failure());
            return false;
        }
        out = std::move(*read);
        return true;
    }

    const Json* find(std::string_view key, bool required);
    void record_failure(std::string_view key, const Failure& failure);
    std::optional<Failure> finish_failure() const;

    const Json& value_;
    std::string name_;
    std::vector<std::string_view> fields_;
    std::optional<Failure> failure_;
    std::size_t failure_rank_ = 0;
    bool exact_length_ = false;
    std::size_t current_rank_ = 0;  // position of the member last looked up, for failure order
};

}  // namespace talvoy::json
