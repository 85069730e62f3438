#include "wheelbase/json_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace dravo::detail {

namespace {

using nlohmann::json;

const json* Find(const json& obj, std::string_view name) {
    const auto it = obj.find(std::string(name));
    return it == obj.end() ? nullptr : &*it;
}

// A whole string holding a decimal integer (optional minus sign, no spaces).
std::optional<int64_t> IntegerText(const std::string& s) {
    int64_t x = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, x);
    if (s.empty() || ec != std::errc{} || p != end) return std::nullopt;
    return x;
}

// An integer member: a JSON integer, true/false as 1/0, or a string holding an integer.
std::optional<int64_t> IntegerOf(const json& v) {
    switch (v.type()) {
    case json::value_t::boolean: return v.get<bool>() ? 1 : 0;
    case json::value_t::number_integer: return v.get<int64_t>();
    case json::value_t::number_unsigned: {
        const auto u = v.get<uint64_t>();
        if (!std::in_range<int64_t>(u)) return std::nullopt;  // beyond every field's range
        return static_cast<int64_t>(u);
    }
    case json::value_t::string: return IntegerText(v.get_ref<const std::string&>());
    default: return std::nullopt;
    }
}

template <class I>
bool ReadInteger(const json& obj, std::string_view name, I& out) {
    const json* v = Find(obj, name);
    if (!v) return false;
    const auto x = IntegerOf(*v);
    if (!x || !std::in_range<I>(*x)) return false;
    out = static_cast<I>(*x);
    return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A double as a Single: values that round to a finite Single are accepted (so the 15-digit
// text of the largest Single reads back), anything larger is out of range.
std::optional<float> ToSingle(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(d)) return static_cast<float>(d);
    if (std::fabs(d) <= kMax) return static_cast<float>(d);
    // Round-to-nearest gives the largest Single up to (not including) 2^128 - 2^103.
    if (std::fabs(d) < std::ldexp(1.0, 128) - std::ldexp(1.0, 103)) return static_cast<float>(std::copysign(kMax, d));
    return std::nullopt;
}

}  // namespace

void JsonLineWriter::member(std::string_view name) {
    if (text_.size() > 1) text_ += ',';
    text_ += '"';
    text_ += name;
    text_ += "\":";
}

void JsonLineWriter::add(std::string_view name, bool v) {
    member(name);
    text_ += v ? "true" : "false";
}

void JsonLineWriter::add(std::string_view name, float v) {
    member(name);
    text_ += JsonSingle(v);
}

std::string JsonSingle(float v) {
    if (std::isnan(v)) return "\"NaN\"";
    if (std::isinf(v)) return v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    // "%.15g" gives "-0", which JSON readers take as the integer 0; keep the sign readable.
    if (v == 0 && std::signbit(v)) return "-0.0";
    char buf[40];
    // Same digits as printf "%.15g", but never the locale's decimal separator.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 15);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

bool ReadMember(const json& obj, std::string_view name, uint8_t& out) { return ReadInteger(obj, name, out); }
bool ReadMember(const json& obj, std::string_view name, uint16_t& out) { return ReadInteger(obj, name, out); }
bool ReadMember(const json& obj, std::string_view name, int16_t& out) { return ReadInteger(obj, name, out); }
bool ReadMember(const json& obj, std::string_view name, uint32_t& out) { return ReadInteger(obj, name, out); }
bool ReadMember(const json& obj, std::string_view name, int32_t& out) { return ReadInteger(obj, name, out); }

// true/false, any integer (non-zero is true), or a string holding one of those.
bool ReadMember(const json& obj, std::string_view name, bool& out) {
    const json* v = Find(obj, name);
    if (!v) return false;
    if (v->is_boolean()) {
        out = v->get<bool>();
        return true;
    }
    if (v->is_number_integer()) {  // signed or unsigned
        out = v->is_number_unsigned() ? v->get<uint64_t>() != 0 : v->get<int64_t>() != 0;
        return true;
    }
    if (!v->is_string()) return false;
    const auto& s = v->get_ref<const std::string&>();
    if (EqualsNoCase(s, "true") || EqualsNoCase(s, "false")) {
        out = EqualsNoCase(s, "true");
        return true;
    }
    const auto x = IntegerText(s);
    if (!x) return false;
    out = *x != 0;
    return true;
}

// Any JSON number that fits a Single, or a string holding a number, "NaN" or "Infinity".
bool ReadMember(const json& obj, std::string_view name, float& out) {
    const json* v = Find(obj, name);
    if (!v) return false;
    std::optional<float> f;
    if (v->is_number()) {
        const double d = v->get<double>();
        if (std::isfinite(d)) f = ToSingle(d);
    } else if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        if (s == "NaN") f = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity") f = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity") f = -std::numeric_limits<float>::infinity();
        else {
            double d = 0;
            const char* end = s.data() + s.size();
            const auto [p, ec] = std::from_chars(s.data(), end, d, std::chars_format::general);
            if (!s.empty() && ec == std::errc{} && p == end) f = ToSingle(d);
        }
    }
    if (!f) return false;
    out = *f;
    return true;
}

std::string AllowedValues(const bool&) { return "true or false"; }

std::string AllowedValues(const float&) {
    return "a number from " + JsonSingle(-std::numeric_limits<float>::max()) + " to " +
           JsonSingle(std::numeric_limits<float>::max()) + ", \"NaN\", \"Infinity\" or \"-Infinity\"";
}

std::string ShortJsonText(const json& v) {
    constexpr size_t kMax = 40;  // a hostile file's value may be thousands of characters
    std::string text = v.dump(-1, ' ', true, json::error_handler_t::replace);
    if (text.size() > kMax) text = text.substr(0, kMax) + "...";
    return text;
}

bool JsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool ParseJsonObject(std::string_view text, json& out) {
    if (!JsonDepthWithin(text, kMaxRecordJsonDepth)) {
        out = json();
        return false;
    }
    out = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    return out.is_object();
}

}  // namespace dravo::detail
