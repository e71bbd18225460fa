/*
 * Maps one monitor's project options to and from its JSON object. Each scalar option has one key.
 * Speed and rotation are button groups kept as one boolean key per choice. readChoice and
 * writeChoice pair those keys by index with kSpeedTenths and kRotations, so both key arrays must
 * stay in the order of those values.
 */
#include "core/project_options.h"

#include "core/json_members.h"

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;

// Index i pairs with kSpeedTenths[i]; for example, index 4 is "VideoSpeed_15" and 15.
constexpr std::array<const char*, 8> kSpeedKeys = {"VideoSpeed_02", "VideoSpeed_05", "VideoSpeed_10",
                                                   "VideoSpeed_12", "VideoSpeed_15", "VideoSpeed_17",
                                                   "VideoSpeed_20", "VideoSpeed_30"};
constexpr std::array<const char*, 4> kRotationKeys = {"Rotate0", "Rotate90", "Rotate180", "Rotate270"};

// A group of buttons of which at most one is down, kept as one boolean key per button.
template <size_t N>
std::optional<int> readChoice(const Json& project, const std::array<const char*, N>& keys,
                              const std::array<int, N>& values, std::optional<int> fallback)
{
    bool any = false;
    std::optional<int> chosen;
    for (size_t i = 0; i < N; ++i) {
        const auto v = JsonBoolOpt(project, keys[i]);
        any = any || v.has_value();
        // Only the first true key counts: with Rotate90 and Rotate180 both true, 90 is chosen.
        if (v.value_or(false) && !chosen)
            chosen = values[i];
    }
    return any ? chosen : fallback;
}

template <size_t N>
void writeChoice(Json& project, const std::array<const char*, N>& keys, const std::array<int, N>& values,
                 std::optional<int> chosen)
{
    // Every key is written. When `chosen` is none, all keys are false but present, which
    // readChoice reads back as none rather than the fallback.
    for (size_t i = 0; i < N; ++i)
        project[keys[i]] = chosen == values[i];
}

}  // namespace

TProjectOptionsData ProjectOptionsFromJson(const Json& project, const TProjectOptionsData& defaults)
{
    using O = TProjectOptionsData;
    O o = defaults;
    o.description = JsonStr(project, "MonitorDescription", defaults.description);
    if (const auto v = JsonStrOpt(project, "AudioDevicesOut"))
        o.audioDevice = *v;
    if (const auto v = JsonBoolOpt(project, "VolumeMute"))
        o.mute = *v;
    if (const auto v = JsonIntOpt(project, "VolumeLevel"))
        o.volume = std::clamp(*v, 0, O::kVolumeMax);
    if (const auto v = JsonIntOpt(project, "PauseSec"))
        o.pauseSec = std::clamp(*v, O::kPauseSecMin, O::kPauseSecMax);
    o.speedTenths = readChoice(project, kSpeedKeys, O::kSpeedTenths, defaults.speedTenths);
    o.rotation = readChoice(project, kRotationKeys, O::kRotations, defaults.rotation);
    return o;
}

void ProjectOptionsToJson(const TProjectOptionsData& o, Json& project)
{
    project["MonitorDescription"] = o.description.toStdString();
    // Without a device the key is not written, and a key already in `project` is left as it was.
    if (o.audioDevice)
        project["AudioDevicesOut"] = o.audioDevice->toStdString();
    project["VolumeMute"] = o.mute;
    project["VolumeLevel"] = o.volume;
    project["PauseSec"] = o.pauseSec;
    writeChoice(project, kSpeedKeys, TProjectOptionsData::kSpeedTenths, o.speedTenths);
    writeChoice(project, kRotationKeys, TProjectOptionsData::kRotations, o.rotation);
}
