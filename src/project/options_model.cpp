/*
 * Keeps one TProjectOptionsData and funnels every change through SetValues, which makes the values
 * valid first and emits changed only when the valid result differs from the stored one. Each
 * single setter copies the stored values, replaces one field and goes the same way.
 */
#include "project/options_model.h"

#include <algorithm>

namespace {

template <size_t N>
std::optional<int> offered(std::optional<int> value, const std::array<int, N>& values)
{
    // An empty choice stays empty; a value missing from the offered list becomes empty too.
    if (value && std::find(values.begin(), values.end(), *value) == values.end())
        return std::nullopt;
    return value;
}

}  // namespace

TProjectOptions::TProjectOptions(QObject* parent) : QObject(parent) {}

TProjectOptionsData TProjectOptions::Valid(TProjectOptionsData v)
{
    using O = TProjectOptionsData;
    v.volume = std::clamp(v.volume, 0, O::kVolumeMax);
    v.pauseSec = std::clamp(v.pauseSec, O::kPauseSecMin, O::kPauseSecMax);
    v.speedTenths = offered(v.speedTenths, O::kSpeedTenths);
    v.rotation = offered(v.rotation, O::kRotations);
    return v;
}

void TProjectOptions::SetValues(const TProjectOptionsData& values)
{
    const TProjectOptionsData valid = Valid(values);
    // Compared after validation: setting a volume above kVolumeMax while the volume already is
    // kVolumeMax changes nothing and emits nothing.
    if (valid == m_values)
        return;
    m_values = valid;
    emit changed();
}

void TProjectOptions::SetDescription(const QString& description) { setField(&Data::description, description); }
void TProjectOptions::SetAudioDevice(const std::optional<QString>& device) { setField(&Data::audioDevice, device); }
void TProjectOptions::SetMute(bool mute) { setField(&Data::mute, mute); }
void TProjectOptions::SetVolume(int volume) { setField(&Data::volume, volume); }
void TProjectOptions::SetPauseSec(int seconds) { setField(&Data::pauseSec, seconds); }
void TProjectOptions::SetSpeedTenths(std::optional<int> tenths) { setField(&Data::speedTenths, tenths); }
void TProjectOptions::SetRotation(std::optional<int> degrees) { setField(&Data::rotation, degrees); }
