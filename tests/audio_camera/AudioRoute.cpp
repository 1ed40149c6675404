/*
 * Drives the default output device through the AudioOutput service for the audio pages. Each
 * change first reads the device and, on the first change since the last restore, records its
 * master, channel and mute settings. It then unmutes and sets the volumes, logging each step.
 * restore writes the recorded settings back once and forgets them.
 */
#include "tests/audio_camera/AudioRoute.h"
#include "platform/Platform.h"

AudioOutput *AudioRoute::output() { return Platform::find<AudioOutput>(); }

quint32 AudioRoute::dataSource()
{
    AudioOutput *out = output();
    if (!out) return 0;
    // A failed read leaves the code at 0, which is no known output.
    return out->dataSource(out->defaultOutputDevice());
}

void AudioRoute::whenUsable(QObject *context, std::function<void(bool)> fn)
{
    if (AudioOutput *out = output()) out->whenUsable(context, std::move(fn));
    else fn(true);
}

quint32 AudioRoute::deviceForChange(bool *ok)
{
    AudioOutput *out = output();
    int status = AudioOutput::UnknownPropertyError;
    // Without an output service the status keeps UnknownPropertyError, so ok is false and the
    // device is 0.
    const quint32 device = out ? out->defaultOutputDevice(&status) : 0;
    *ok = status == AudioOutput::NoError;
    // Only the first good device read since the last restore is recorded, so later changes in the
    // visit keep the values first seen.
    if (out && *ok && !m_saved) {
        // What the page found, put back when it is left.
        m_saved = Saved{device, out->masterVolume(device), out->channelVolume(device, 1), out->channelVolume(device, 2),
                        out->isMuted(device)};
    }
    return device;
}

bool AudioRoute::unmute(quint32 device, bool deviceOk)
{
    AudioOutput *out = output();
    bool flag = true;
    // Both checks run and log on their own: a failed unmute and a failed device read each make the
    // result false, and the unmute is tried even after the device read failed.
    if (!out || out->setMute(device, false) != AudioOutput::NoError) {
        audioTrace(QStringLiteral("error while unmuting: %1").arg(QStringLiteral("(null)")), LogLevelError);
        flag = false;
    }
    if (!deviceOk) {
        audioTrace(QStringLiteral("get the default audio device failed"), LogLevelError);
        flag = false;
    }
    return flag;
}

bool AudioRoute::setChannelVolumes(float left, float right)
{
    bool ok = false;
    const quint32 device = deviceForChange(&ok);
    bool flag = unmute(device, ok);
    AudioOutput *out = output();
    // Channel 1 is left and 2 is right. The right channel is still set after the left fails, and
    // the result is false if any step, the unmute included, failed.
    const int l = out ? out->setChannelVolume(device, 1, left) : AudioOutput::UnknownPropertyError;
    if (l != AudioOutput::NoError) {
        audioTrace(QStringLiteral("set left volume failed: %1").arg(l), LogLevelError);
        flag = false;
    } else {
        audioTrace(QStringLiteral("set left volume successed: %1").arg(0), LogLevelInfo);
    }
    const int r = out ? out->setChannelVolume(device, 2, right) : AudioOutput::UnknownPropertyError;
    if (r != AudioOutput::NoError) {
        audioTrace(QStringLiteral("set right volume failed: %1").arg(r), LogLevelError);
        flag = false;
    } else {
        audioTrace(QStringLiteral("set right volume successed: %1").arg(0), LogLevelInfo);
    }
    return flag;
}

bool AudioRoute::setMasterVolume(float volume)
{
    bool ok = false;
    const quint32 device = deviceForChange(&ok);
    bool flag = unmute(device, ok);
    AudioOutput *out = output();
    const int e = out ? out->setMasterVolume(device, volume) : AudioOutput::UnknownPropertyError;
    if (e == AudioOutput::NoError) {
        audioTrace(QStringLiteral("set master volume successed"), LogLevelInfo);
        return true;
    }
    // When the master volume cannot be set, both channels get the same volume, and the result from
    // here combines the unmute result with both channel results.
    audioTrace(QStringLiteral("set master volume failed: %1\ntry to set individually for both channels").arg(e),
               LogLevelError);
    const int l = out ? out->setChannelVolume(device, 1, volume) : AudioOutput::UnknownPropertyError;
    if (l != AudioOutput::NoError) {
        audioTrace(QStringLiteral("set left volume failed: %1").arg(l), LogLevelError);
        flag = false;
    }
    const int r = out ? out->setChannelVolume(device, 2, volume) : AudioOutput::UnknownPropertyError;
    if (r != AudioOutput::NoError) {
        audioTrace(QStringLiteral("set right volume failed: %1").arg(r), LogLevelError);
        flag = false;
    }
    return flag;
}

void AudioRoute::restore()
{
    if (!m_saved) return;
    // The record is copied and dropped before any write, so a second restore does nothing, even
    // when the service is missing; only recorded values are written back, mute last.
    const Saved s = *m_saved;
    m_saved.reset();
    AudioOutput *out = output();
    if (!out) return;
    if (s.master) out->setMasterVolume(s.device, *s.master);
    if (s.left) out->setChannelVolume(s.device, 1, *s.left);
    if (s.right) out->setChannelVolume(s.device, 2, *s.right);
    if (s.muted) out->setMute(s.device, *s.muted);
}
