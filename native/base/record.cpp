#include "base/record.h"

#include <algorithm>

namespace talvoy::json {
namespace {

std::string quoted_list(std::initializer_list<std::string_view> names) {
    std::string out;
    std::size_t i = 0;
    for (const auto name : names) {
        if (i > 0) out += names.size() == 2 ? " or " : ", ";
        out += "`" + std::string(name) + "`";
        ++i;
    }
    return names.size() > 2 ? "one of " + out : out;
}

}  // namespace

std::string describe_unexpected(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + format_double(value.get<double>()) + "`";
        // A string is never quoted: it may be a key or a token given in the wrong place.
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        case Json::value_t::binary: return "byte array";
        case Json::value_t::discarded: break;
    }
    return "null";
}

Failure invalid_type(const Json& value, std::string_view expected) {
    return fail("invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

Failure invalid_value(const Json& value, std::string_view expected) {
    return fail("invalid value: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

Failure invalid_length(std::size_t length, std::string_view expected) {
    return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Failure missing_field(std::string_view key) { return fail("missing field `" + std::string(key) + "`"); }

Failure duplicate_field(std::string_view key) { return fail("duplicate field `" + std::string(key) + "`"); }

Failure unknown_variant(std::string_view name, std::initializer_list<std::string_view> variants) {
    if (variants.size() == 0) return fail("unknown variant `" + std::string(name) + "`, there are no variants");
    return fail("unknown variant `" + std::string(name) + "`, expected " + quoted_list(variants));
}

Result<std::string> read_variant(const Json& value, std::initializer_list<std::string_view> variants) {
    if (!value.is_string()) return invalid_type(value, "string or map");
    const auto& name = value.get_ref<const std::string&>();
    if (std::find(variants.begin(), variants.end(), name) == variants.end()) return unknown_variant(name, variants);
    return name;
}

std::function<Result<std::string>(const Json&)> variants(std::initializer_list<std::string_view> names) {
    std::vector<std::string> owned(names.begin(), names.end());
    return [owned = std::move(owned)](const Json& value) -> Result<std::string> {
        if (!value.is_string()) return invalid_type(value, "string or map");
        const auto& name = value.get_ref<const std::string&>();
        if (std::find(owned.begin(), owned.end(), name) != owned.end()) return name;
        std::string expected;
        if (owned.empty()) return fail("unknown variant `" + name + "`, there are no variants");
        for (std::size_t i = 0; i < owned.size(); ++i) {
            if (i > 0) expected += owned.size() == 2 ? " or " : ", ";
            expected += "`" + owned[i] + "`";
        }
        if (owned.size() > 2) expected = "one of " + expected;
        return fail("unknown variant `" + name + "`, expected " + expected);
    };
}

namespace detail {

Result<std::uint64_t> read_unsigned(const Json& value, std::uint64_t max, std::string_view name) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > max) return invalid_value(value, name);
        return n;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < 0 || static_cast<std::uint64_t>(n) > max) return invalid_value(value, name);
        return static_cast<std::uint64_t>(n);
    }
    return invalid_type(value, name);
}

Result<std::int64_t> read_signed(const Json& value, std::int64_t min, std::int64_t max, std::string_view name) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(max)) return invalid_value(value, name);
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if (n < min || n > max) return invalid_value(value, name);
        return n;
    }
    return invalid_type(value, name);
}

Result<std::string> read_string(const Json& value) {
    if (!value.is_string()) return invalid_type(value, "a string");
    return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean()) return invalid_type(value, "a boolean");
    return value.get<bool>();
}

Result<double> read_double(const Json& value) {
    if (!value.is_number()) return invalid_type(value, "f64");
    return value.get<double>();
}

}  // namespace detail

RecordReader::RecordReader(const Json& value, std::string_view name, std::initializer_list<std::string_view> fields)
    : value_(value), fields_(fields) {
    if (name.starts_with("struct ")) name.remove_prefix(7);
    name_ = name;
    if (!value_.is_object() && !value_.is_array()) {
        failure_ = invalid_type(value_, "struct " + name_);
        failure_rank_ = 0;
    }
}

bool RecordReader::ok() const { return !finish_failure().has_value(); }

const Json* RecordReader::find(std::string_view key, bool required) {
    const auto declared = std::find(fields_.begin(), fields_.end(), key);
    const auto index = static_cast<std::size_t>(declared - fields_.begin());
    if (value_.is_object()) {
        std::size_t position = 0;
        for (const auto& [name, member] : value_.items()) {
            if (name == key) {
                current_rank_ = position;
                return &member;
            }
            ++position;
        }
        current_rank_ = value_.size() + index;
        if (required) record_failure(key, missing_field(key));
        return nullptr;
    }
    if (value_.is_array()) {
        if (declared == fields_.end()) {
            current_rank_ = SIZE_MAX;
            record_failure(key, fail("The record " + name_ + " has no field `" + std::string(key) + "`."));
            return nullptr;
        }
        if (index < value_.size()) {
            current_rank_ = index;
            return &value_[index];
        }
        // The array form holds every member, optional ones included.
        current_rank_ = value_.size();
        record_failure(key, length_failure());
        return nullptr;
    }
    return nullptr;
}

Failure RecordReader::length_failure() const {
    const std::size_t n = fields_.size();
    return invalid_length(value_.size(),
                          "struct " + name_ + " with " + std::to_string(n) + (n == 1 ? " element" : " elements"));
}

void RecordReader::record_failure(std::string_view, const Failure& failure) {
    if (!failure_ || current_rank_ < failure_rank_) {
        failure_ = failure;
        failure_rank_ = current_rank_;
    }
}

std::optional<Failure> RecordReader::finish_failure() const {
    if (failure_) return failure_;
    if (value_.is_array() && value_.size() > fields_.size())
        return exact_length_ ? length_failure() : invalid_length(value_.size(), "fewer elements in array");
    return std::nullopt;
}

}  // namespace talvoy::json
