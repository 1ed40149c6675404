#pragma once
// What the audio pages do with the default output device: read its data
// source, unmute it and set its volume (with the trace lines of each step),
// and put the volume back as it was when the page is left.
#include "core/base/ZevLogSender.h"
#include "platform/AudioOutput.h"
#include <optional>

inline void audioTrace(const QString &line, unsigned level = LogLevelInfo)
{
    ZevLogSender::sharedInstance().addLog(line, level);
}

class AudioRoute {
public:
    // The service, or nullptr when the machine has no audio output.
    static AudioOutput *output();
    // The default output device's data source; 0 when none can be read.
    static quint32 dataSource();
    static bool isInternalSpeaker() { return dataSource() == AudioOutput::InternalSpeakers; }
    static bool isHeadphones() { return dataSource() == AudioOutput::Headphones; }

    // Unmute, then the left and the right channel volume (the microphone and
    // speakers item). False when a step failed.
    bool setChannelVolumes(float left, float right);
    // Unmute, then the master volume, or both channels when the device has no
    // master volume (the headphone and music items).
    bool setMasterVolume(float volume);
    // fn(usable) once it is known whether sound can play and be heard back
    // at all (at once when known; never after context is gone). A machine
    // without an audio output leaves that to the pages' own paths: usable.
    static void whenUsable(QObject *context, std::function<void(bool)> fn);
    // Puts back the volumes and mute seen before the first change since the
    // last restore; nothing when none was changed.
    void restore();
    bool changed() const { return m_saved.has_value(); }

private:
    struct Saved {
        quint32 device = 0;
        std::optional<float> master, left, right;
        std::optional<bool> muted;
    };
    quint32 deviceForChange(bool *ok);
    bool unmute(quint32 device, bool deviceOk);
    std::optional<Saved> m_saved;
};
