#ifndef TROVANE_AUDIOIMPL_HPP
#define TROVANE_AUDIOIMPL_HPP

#include <string>

#include "Audio.hpp"

// The engine's one audio class. It keeps no state of its own: every object
// shares its unit's one record. Each renderer backend defines it, and the
// WAV reader, in a source of its own.
class AudioImpl : public Audio
{
public:
    // Clears the shared mute flag.
    AudioImpl();
    ~AudioImpl() override;

    void AddSound(const std::string& aSoundName, const std::string& aSoundFile) override;
    void Play(const std::string& aSoundName) override;
    bool IsMuted() const override;
    void SetDopplerFactor(float factor) override;
    void SetDopplerVelocity(float velocity) override;
    void SetGain(float gain) override;
    void SetMute(bool mute) override;

    // Sounds are not watched; this does nothing.
    static void Reload(const std::string& path);
};

#endif
