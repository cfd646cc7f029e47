#ifndef TROVANE_AUDIO_HPP
#define TROVANE_AUDIO_HPP

#include <string>

#include "Export.hpp"

// Sounds by name. One mute flag is shared by every audio object.
class Audio
{
public:
    virtual ~Audio() {}

    // Reads a WAV file (uncompressed PCM, 8 or 16 bits, mono or stereo)
    // whose name ends in "wav" or "WAV". A file that cannot be used is
    // reported and adds no sound.
    virtual void AddSound(const std::string& aSoundName, const std::string& aSoundFile) = 0;
    virtual void Play(const std::string& aSoundName) = 0;
    virtual bool IsMuted() const = 0;
    virtual void SetDopplerFactor(float factor) = 0;
    virtual void SetDopplerVelocity(float velocity) = 0;
    virtual void SetGain(float gain) = 0;
    virtual void SetMute(bool mute) = 0;
};

// The caller owns the audio object and deletes it through this interface.
// Creating one clears the shared mute flag.
TROV_EXPORT Audio* CreateAudio();

#endif
