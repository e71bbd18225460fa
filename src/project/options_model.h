// The options of one monitor's project as a model: the editor's controls show it and write
// into it, the settings read and write its values.
#pragma once

#include "core/project_options.h"

#include <QObject>

class TProjectOptions : public QObject {
    Q_OBJECT
public:
    explicit TProjectOptions(QObject* parent = nullptr);

    const TProjectOptionsData& Values() const { return m_values; }
    // Takes `values` whole; a value out of its range is cut to it, a speed or rotation that
    // is not offered chooses none.
    void SetValues(const TProjectOptionsData& values);

    void SetDescription(const QString& description);
    void SetAudioDevice(const std::optional<QString>& device);
    void SetMute(bool mute);
    void SetVolume(int volume);
    void SetPauseSec(int seconds);
    void SetSpeedTenths(std::optional<int> tenths);
    void SetRotation(std::optional<int> degrees);

    // The values made valid as SetValues takes them.
    static TProjectOptionsData Valid(TProjectOptionsData values);

Q_SIGNALS:
    // Any value differs from before.
    void changed();

private:
    using Data = TProjectOptionsData;
    // One value changed, through SetValues (so it is checked and told like any other).
    template <class T, class V>
    void setField(T Data::*field, const V& value)
    {
        Data v = m_values;
        v.*field = value;
        SetValues(v);
    }

    TProjectOptionsData m_values;
};
