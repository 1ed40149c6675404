#pragma once
// The simulated Mac's sound: a real loop through this host's sound server.
// Tones play into a null sink of this process's own ("corvane_sim_<pid>"),
// addressed by name and never moved to another device, and the microphone
// captures that sink's monitor, so what the items play comes back through
// the server at its frequency and nobody else's sound is heard. The profile's faults (a
// dead speaker or headphone channel, a dead microphone, hum, noise) are
// applied on the way; volumes and mute are set on that sink only, never on
// the host's own output. The profile section "audio" (docs/profiles.md)
// describes the machine: input and output present, the output's data source,
// a headphone plug timeline on SimClock, the volume controls.
#include "platform/AudioInput.h"
#include "platform/AudioOutput.h"
#include "platform/Volumes.h"
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace SimSound {
// The sink this process plays into: "corvane_sim_" and the process id.
QString sinkName();
// Whether the sound server offers that sink; a call loads a null sink of
// that name when the server runs without one (unloaded again at exit). The
// server is asked on a thread of its own, again after it offered none or a
// use found it gone; this waits for the answer (a server that does not
// answer within a few seconds offers none).
bool sinkAvailable();
// The answer if it is there yet; the first call starts asking without waiting.
std::optional<bool> sinkKnown();
// fn(available) at once when the answer is there, else on the main thread
// once it is.
void whenSinkKnown(std::function<void(bool)> fn);
}   // namespace SimSound

class SimAudioInput : public AudioInput {
public:
    std::unique_ptr<AudioCaptureQueue> newInputQueue(double sampleRate, int bufferBytes, BufferFilled filled) override;
};

class SimAudioOutput : public AudioOutput {
public:
    SimAudioOutput();
    ~SimAudioOutput() override;

    quint32 defaultOutputDevice(int *status = nullptr) const override;
    quint32 dataSource(quint32 device, int *status = nullptr) const override;
    int setMute(quint32 device, bool mute) override;
    std::optional<bool> isMuted(quint32 device) const override;
    int setMasterVolume(quint32 device, float volume) override;
    std::optional<float> masterVolume(quint32 device) const override;
    int setChannelVolume(quint32 device, int element, float volume) override;
    std::optional<float> channelVolume(quint32 device, int element) const override;
    void whenUsable(QObject *context, std::function<void(bool usable)> fn) override;
    std::unique_ptr<AudioPlayback> play(const QByteArray &fileBytes, float pan, QObject *context,
                                        std::function<void()> finished, std::function<void()> failed) override;

    // Simulator controls for tests: plugs or unplugs the headphones (until the
    // profile's timeline says otherwise at a later entry), and the state the
    // volume controls were left in.
    void setHeadphonesPlugged(bool plugged);
    bool muted() const;

    static constexpr quint32 DeviceId = 73;

private:
    struct Volumes {
        bool muted = true;
        float master = 0.5f;
        float left = 0.5f;
        float right = 0.5f;
    };
    QJsonObject section() const;
    bool headphonesPlugged() const;
    void refresh() const;
    void pushToSink();
    void pushNow();
    void pushProfileIfNew();

    mutable QMutex m_mutex;
    mutable quint64 m_generation = 0;
    mutable Volumes m_volumes;
    std::optional<bool> m_plugOverride;
    double m_plugOverrideAt = 0;
    bool m_pushWaiting = false;   // main thread
    bool m_pushRunning = false;   // main thread
    bool m_pushAgain = false;   // main thread
    quint64 m_pushedGeneration = 0;   // main thread
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);   // for a push that waits for the sink
};
