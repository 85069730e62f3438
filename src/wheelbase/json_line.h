#pragma once
// Writing and reading the one-line JSON form of a record through its field list
// (wheelbase/record_fields.h). Internal to the record code; the rules are in record_json.h.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "wheelbase/record_fields.h"

namespace dravo::detail {

class JsonLineWriter {
public:
    void add(std::string_view name, bool v);
    void add(std::string_view name, uint8_t v) { addInteger(name, std::to_string(v)); }
    void add(std::string_view name, uint16_t v) { addInteger(name, std::to_string(v)); }
    void add(std::string_view name, int16_t v) { addInteger(name, std::to_string(v)); }
    void add(std::string_view name, uint32_t v) { addInteger(name, std::to_string(v)); }
    void add(std::string_view name, int32_t v) { addInteger(name, std::to_string(v)); }
    void add(std::string_view name, float v);
    std::string finish() { return text_ + '}'; }

private:
    void addInteger(std::string_view name, const std::string& digits) {
        member(name);
        text_ += digits;
    }
    void member(std::string_view name);

    std::string text_ = "{";
};

// The JSON text of a Single: "%.15g" in the C locale ("-0.0" for a negative zero), or a quoted
// "NaN", "Infinity" or "-Infinity".
std::string JsonSingle(float v);

// Reads member `name` of object `obj` into `out`, by the kind of `out`. False when the member
// is missing or its value is not of that kind or out of range; `out` is then unchanged.
bool ReadMember(const nlohmann::json& obj, std::string_view name, bool& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, uint8_t& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, uint16_t& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, int16_t& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, uint32_t& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, int32_t& out);
bool ReadMember(const nlohmann::json& obj, std::string_view name, float& out);

template <class T>
std::string FieldsToJson(const T& rec) {
    JsonLineWriter w;
    RecordFields<T>::visit(rec, [&w](std::string_view name, const auto& v) { w.add(name, v); });
    return w.finish();
}

// What the values of a field's kind may be, in words: "true or false", "a whole number from 0
// to 65535", ...
std::string AllowedValues(const bool&);
std::string AllowedValues(const float&);
template <class I>
std::string AllowedValues(const I&) {
    return "a whole number from " + std::to_string(std::numeric_limits<I>::min()) + " to " +
           std::to_string(std::numeric_limits<I>::max());
}

// The first field of a record whose member cannot be read: its name, and the member's value
// as JSON text (cut short when long; empty when the member is missing).
struct FieldProblem {
    std::string field;
    std::string value;
    std::string allowed;
};
std::string ShortJsonText(const nlohmann::json& v);

template <class T>
std::optional<FieldProblem> FirstFieldProblem(const nlohmann::json& obj) {
    T rec;
    std::optional<FieldProblem> problem;
    RecordFields<T>::visit(rec, [&](std::string_view name, auto& v) {
        if (problem || ReadMember(obj, name, v)) return;
        const auto it = obj.find(std::string(name));
        problem =
            FieldProblem{std::string(name), it == obj.end() ? std::string() : ShortJsonText(*it), AllowedValues(v)};
    });
    return problem;
}

// Fills a record from a parsed object; false when any field's member is missing or invalid.
template <class T>
bool FieldsFromObject(const nlohmann::json& obj, T& rec) {
    bool ok = true;
    RecordFields<T>::visit(rec, [&](std::string_view name, auto& v) { ok = ok && ReadMember(obj, name, v); });
    return ok;
}

// True when no array or object in `text` is nested deeper than `maxDepth` (the outermost value
// is depth 1). Looks only at brackets outside strings, so it is linear and never recursive:
// run it before a parse whose result is walked recursively (dump, comparison, destruction).
bool JsonDepthWithin(std::string_view text, int maxDepth);

// The deepest nesting a record's JSON text may have.
inline constexpr int kMaxRecordJsonDepth = 8;

// Parses text as JSON without throwing; false unless it is a JSON object nested no deeper than
// kMaxRecordJsonDepth.
bool ParseJsonObject(std::string_view text, nlohmann::json& out);

// A fresh record from one-line JSON text; nullopt for anything but a complete, valid object.
template <class T>
std::optional<T> FieldsFromJson(std::string_view text) {
    try {
        nlohmann::json obj;
        if (!ParseJsonObject(text, obj)) return std::nullopt;
        T rec;
        if (!FieldsFromObject(obj, rec)) return std::nullopt;
        return rec;
    } catch (...) {  // nlohmann type errors, allocation failure: the text is not usable
        return std::nullopt;
    }
}

}  // namespace dravo::detail
