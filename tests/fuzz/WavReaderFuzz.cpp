// libFuzzer target: every input is written to a .wav file and added as a
// sound, as AudioImpl::AddSound reads one. Whatever the bytes, the reader
// reports what it refuses and returns; a crash, a sanitizer report or a leak
// ends the run. Its messages are caught, so that they do not flood the log.

#include <cstdint>
#include <memory>
#include <string>

#include "AudioImpl.hpp"
#include "InputDir.hpp"
#include "Log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const InputDir dir;
    static const std::unique_ptr<Audio> audio(CreateAudio());
    const std::string path = dir.Written("input.wav", data, size);
    const Log::Capture quiet;
    audio->AddSound("input", path);
    return 0;
}
