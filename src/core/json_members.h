// Reading members of the settings' JSON objects.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

// The member `key` of `obj`; nullptr when `obj` is no object or has no such member.
const nlohmann::ordered_json* JsonMember(const nlohmann::ordered_json& obj, const char* key);

// Members of a JSON object read the forgiving way: a missing key or a value of another
// type gives the fallback.
bool JsonBool(const nlohmann::ordered_json& obj, const char* key, bool fallback = false);
int JsonInt(const nlohmann::ordered_json& obj, const char* key, int fallback = 0);
QString JsonStr(const nlohmann::ordered_json& obj, const char* key, const QString& fallback = {});
// Same, but tells whether the key held a value of the right type.
std::optional<bool> JsonBoolOpt(const nlohmann::ordered_json& obj, const char* key);
std::optional<int> JsonIntOpt(const nlohmann::ordered_json& obj, const char* key);
std::optional<QString> JsonStrOpt(const nlohmann::ordered_json& obj, const char* key);
