#include "project/options_model.h"

#include <algorithm>

namespace {

template <size_t N>
std::optional<int> offered(std::optional<int> value, const std::array<int, N>& values)
{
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
    if (valid == m_values)
        return;
    m_values = valid;
    emit changed();
}

void TProjectOptions::SetDescription(const QString& description)
{
    TProjectOptionsData v = m_values;
    v.description = description;
    SetValues(v);
}

void TProjectOptions::SetAudioDevice(const std::optional<QString>& device)
{
    TProjectOptionsData v = m_values;
    v.audioDevice = device;
    SetValues(v);
}

void TProjectOptions::SetMute(bool mute)
{
    TProjectOptionsData v = m_values;
    v.mute = mute;
    SetValues(v);
}

void TProjectOptions::SetVolume(int volume)
{
    TProjectOptionsData v = m_values;
    v.volume = volume;
    SetValues(v);
}

void TProjectOptions::SetPauseSec(int seconds)
{
    TProjectOptionsData v = m_values;
    v.pauseSec = seconds;
    SetValues(v);
}

void TProjectOptions::SetSpeedTenths(std::optional<int> tenths)
{
    TProjectOptionsData v = m_values;
    v.speedTenths = tenths;
    SetValues(v);
}

void TProjectOptions::SetRotation(std::optional<int> degrees)
{
    TProjectOptionsData v = m_values;
    v.rotation = degrees;
    SetValues(v);
}
