#pragma once
// The default audio output device: which output it uses (its data source:
// internal speakers, headphones), mute and volumes, and a player of sound
// files panned between left and right. Status codes: 0 is success, anything
// else the system's error code.
#include "platform/AudioSpan.h"
#include <QByteArray>
#include <QObject>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

// Four-character codes as the system spells them ('ispk', 'hdpn').
constexpr quint32 fourCharCode(const char (&c)[5])
{
    return (quint32(quint8(c[0])) << 24) | (quint32(quint8(c[1])) << 16) | (quint32(quint8(c[2])) << 8)
           | quint32(quint8(c[3]));
}

class AudioPlayback {
public:
    // Stops the sound; the finished call does not come afterwards.
    virtual ~AudioPlayback() = default;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // Once the sound system has said that the whole sound played out (before
    // finished is called): the span it played in; nullopt until then, and
    // for a sound that did not play out. Any thread.
    virtual std::optional<AudioSpan> playedSpan() const { return std::nullopt; }
};

class AudioOutput {
public:
    static constexpr quint32 InternalSpeakers = fourCharCode("ispk");
    static constexpr quint32 Headphones = fourCharCode("hdpn");
    static constexpr int NoError = 0;
    static constexpr int UnknownPropertyError = 0x77686f3f;   // 'who?'

    virtual ~AudioOutput() = default;

    // The default output device's id; status through *status.
    virtual quint32 defaultOutputDevice(int *status = nullptr) const = 0;
    // The device's current output data source code; 0 with a status when it has none.
    virtual quint32 dataSource(quint32 device, int *status = nullptr) const = 0;
    virtual int setMute(quint32 device, bool mute) = 0;
    // Whether the device's output is muted; nullopt when it has no mute.
    virtual std::optional<bool> isMuted(quint32 device) const = 0;
    // The virtual master volume (0.0 .. 1.0).
    virtual int setMasterVolume(quint32 device, float volume) = 0;
    virtual std::optional<float> masterVolume(quint32 device) const = 0;
    // Channel volume by element: 1 left, 2 right.
    virtual int setChannelVolume(quint32 device, int element, float volume) = 0;
    virtual std::optional<float> channelVolume(quint32 device, int element) const = 0;

    // Whether sound can be played and heard back at all (a machine whose
    // sound system cannot be reached cannot): fn(usable) on the main thread,
    // at once when that is known, else once it is, and never after context
    // is gone. Asking never makes the caller wait.
    virtual void whenUsable(QObject *context, std::function<void(bool usable)> fn)
    {
        Q_UNUSED(context);
        fn(true);
    }

    // Plays a sound file's bytes once on the default output, panned from -1.0
    // (left only) to 1.0 (right only). finished runs on the main thread when the
    // sound has played out; failed instead, when it could not be played after
    // all (the sound system went away); neither once the playback was stopped
    // or destroyed or context died. nullptr when the bytes are not a sound this
    // output plays.
    virtual std::unique_ptr<AudioPlayback> play(const QByteArray &fileBytes, float pan, QObject *context,
                                                std::function<void()> finished, std::function<void()> failed) = 0;
};
