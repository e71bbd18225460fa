/*
 * Finds members of an ordered JSON object and converts them to bool, int or QString. A missing key
 * or a value of another type gives nothing, and the plain forms turn that nothing into their
 * fallback. Integers pass through clampToInt, so out-of-range numbers stop at the int limits
 * instead of wrapping.
 */
#include "core/json_members.h"

#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

int clampToInt(long double v)
{
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

}  // namespace

const Json* JsonMember(const Json& obj, const char* key)
{
    if (!obj.is_object())
        return nullptr;
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<bool> JsonBoolOpt(const Json& obj, const char* key)
{
    const Json* v = JsonMember(obj, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<int> JsonIntOpt(const Json& obj, const char* key)
{
    const Json* v = JsonMember(obj, key);
    if (!v)
        return std::nullopt;
    // Checked before is_number_integer, which is also true for unsigned values, so a value above
    // INT64_MAX is read as uint64 and clamps to INT_MAX.
    if (v->is_number_unsigned())
        return clampToInt(static_cast<long double>(v->get<uint64_t>()));
    if (v->is_number_integer())
        return clampToInt(static_cast<long double>(v->get<int64_t>()));
    // A float is rounded in the current rounding mode (to nearest, halves to even by default) and
    // then clamped: 2.5 gives 2 and 1e12 gives INT_MAX. NaN and infinity count as missing.
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return clampToInt(std::nearbyint(static_cast<long double>(d)));
    }
    return std::nullopt;
}

std::optional<QString> JsonStrOpt(const Json& obj, const char* key)
{
    const Json* v = JsonMember(obj, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

bool JsonBool(const Json& obj, const char* key, bool fallback)
{
    return JsonBoolOpt(obj, key).value_or(fallback);
}

int JsonInt(const Json& obj, const char* key, int fallback)
{
    return JsonIntOpt(obj, key).value_or(fallback);
}

QString JsonStr(const Json& obj, const char* key, const QString& fallback)
{
    return JsonStrOpt(obj, key).value_or(fallback);
}
