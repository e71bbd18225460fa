// The options of one monitor's project as plain values, and how they are kept in the
// project's member of the settings document.
#pragma once

#include <QString>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

struct TProjectOptionsData {
    // Ten times each speed the editor offers, and the rotations in degrees.
    static constexpr std::array<int, 8> kSpeedTenths = {2, 5, 10, 12, 15, 17, 20, 30};
    static constexpr std::array<int, 4> kRotations = {0, 90, 180, 270};
    static constexpr int kPauseSecMin = 10;
    static constexpr int kPauseSecMax = 1000000;
    static constexpr int kVolumeMax = 100;

    QString description;
    std::optional<QString> audioDevice;  // the player's device name of the chosen device
    bool mute = false;
    int volume = kVolumeMax;
    int pauseSec = kPauseSecMin;
    // One of kSpeedTenths; none when no speed is chosen (videos then play at normal speed).
    std::optional<int> speedTenths = 10;
    // One of kRotations; none when no rotation is chosen.
    std::optional<int> rotation = 0;

    // The chosen speed as the player takes it.
    double Speed() const { return speedTenths ? *speedTenths / 10.0 : 1.0; }

    bool operator==(const TProjectOptionsData&) const = default;
};

// The options in `project` (a project's member of the settings document). A key that is
// missing or of another type keeps the value of `defaults`; numbers are cut to their range.
// Of the speed keys (and of the rotation keys) the first that is true is chosen; when some
// are present but none is true, none is chosen.
TProjectOptionsData ProjectOptionsFromJson(const nlohmann::ordered_json& project,
                                           const TProjectOptionsData& defaults);
// Writes the options' keys into `project`, in the order the settings file keeps them.
void ProjectOptionsToJson(const TProjectOptionsData& options, nlohmann::ordered_json& project);
