#include "AudioImpl.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "LittleEndian.hpp"
#include "Log.hpp"

// No sound is output or kept: a WAV file is tested field by field in header
// order, each field only once it has been read, its sample data is read
// whole and then released. Only the mute flag has state.

namespace
{
// A WAV header as the reader takes it: RIFF WAVE with a 16-byte format chunk
// directly followed by the data chunk, 44 bytes in all.
struct WAVE
{
    unsigned char chunkID[4];
    unsigned int chunkSize;
    unsigned char format[4];
    unsigned char subchunk1ID[4];
    unsigned int subchunk1Size;
    unsigned short audioFormat;
    unsigned short numChannels;
    unsigned int sampleRate;
    unsigned int byteRate;
    unsigned short blockAlign;
    unsigned short bitsPerSample;
    unsigned char subchunk2ID[4];
    unsigned int subchunk2Size;
    // Everything after the header, trailing chunks included.
    std::vector<unsigned char> data;
};

// The audio unit's state, shared by every AudioImpl.
struct Impl
{
    bool muted;

    // The name is not used: the null backend stores no sound.
    void LoadWav(const std::string& name, const std::string& fileName);
};

// Reads the little-endian fields of a header one after the other; a field
// the file ends inside fails and is left as it was.
class FieldReader
{
public:
    explicit FieldReader(std::istream& aFile) : file(aFile) {}

    bool Tag(unsigned char (&tag)[4]) { return Read(tag, sizeof(tag)); }

    bool U16(unsigned short& value) { return Number<2>(value, LittleEndian::U16At); }
    bool U32(unsigned int& value) { return Number<4>(value, LittleEndian::U32At); }

private:
    template <std::size_t Size, typename Value, typename Decode>
    bool Number(Value& value, Decode decode)
    {
        std::uint8_t bytes[Size];
        if (!Read(bytes, Size))
        {
            return false;
        }
        value = decode(bytes);
        return true;
    }

    bool Read(unsigned char* bytes, std::size_t count)
    {
        return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(count)));
    }

    std::istream& file;
};
}

namespace Global
{
namespace
{
// Zero when the library is loaded: not muted.
Impl impl;
}
}

namespace
{
const std::size_t kReadChunkBytes = 64 * 1024;

bool HasWavExtension(const std::string& fileName)
{
    const std::size_t extensionLength = 3;
    if (fileName.size() < extensionLength)
    {
        return false;
    }
    const std::string extension = fileName.substr(fileName.size() - extensionLength);
    return extension == "wav" || extension == "WAV";
}

bool TagIs(const unsigned char (&tag)[4], const char* expected)
{
    return std::memcmp(tag, expected, sizeof(tag)) == 0;
}

// Directories, devices and pipes are not sound files.
bool OpenSoundFile(const std::string& fileName, std::ifstream& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
    {
        return false;
    }
    file.open(fileName, std::ios::binary);
    return file.is_open();
}

// A refusal: one line naming the file, then an assertion where it has one.
struct Refusal
{
    const char* format;
    const char* assertion;
};

const Refusal kCutShort = {"%s ends inside its .wav header!", nullptr};
const Refusal kNotWav = {"%s is not a valid .wav file!", "Audio file corrupted!"};
const Refusal kNotPcm = {"%s does not contain PCM audio data!", "Audio file doesn't contain PCM audio data!"};
const Refusal kCompressed = {"%s does not contain uncompressed PCM audio data!",
                             "Audio file doesn't contain uncompressed PCM audio data!"};
const Refusal kNoDataChunk = {"%s does not contain data chunk!", nullptr};

// Reports the refusal and gives false.
bool Refuse(const Refusal& refusal, const std::string& fileName)
{
    Log::PrintFormat(refusal.format, fileName.c_str());
    if (refusal.assertion != nullptr)
    {
        Log::Assert(false, refusal.assertion);
    }
    return false;
}

// The tests come in header order, each right after its field is read.
bool ReadHeader(FieldReader& in, const std::string& fileName, WAVE& wave)
{
    if (!in.Tag(wave.chunkID))
    {
        return Refuse(kCutShort, fileName);
    }
    if (!TagIs(wave.chunkID, "RIFF"))
    {
        return Refuse(kNotWav, fileName);
    }
    if (!in.U32(wave.chunkSize) || !in.Tag(wave.format))
    {
        return Refuse(kCutShort, fileName);
    }
    if (!TagIs(wave.format, "WAVE"))
    {
        return Refuse(kNotWav, fileName);
    }
    if (!in.Tag(wave.subchunk1ID))
    {
        return Refuse(kCutShort, fileName);
    }
    if (!TagIs(wave.subchunk1ID, "fmt "))
    {
        return Refuse(kNotWav, fileName);
    }
    if (!in.U32(wave.subchunk1Size))
    {
        return Refuse(kCutShort, fileName);
    }
    if (wave.subchunk1Size != 16)
    {
        return Refuse(kNotPcm, fileName);
    }
    if (!in.U16(wave.audioFormat))
    {
        return Refuse(kCutShort, fileName);
    }
    if (wave.audioFormat != 1)
    {
        return Refuse(kCompressed, fileName);
    }
    if (!in.U16(wave.numChannels) || !in.U32(wave.sampleRate) || !in.U32(wave.byteRate) ||
        !in.U16(wave.blockAlign) || !in.U16(wave.bitsPerSample) || !in.Tag(wave.subchunk2ID))
    {
        return Refuse(kCutShort, fileName);
    }
    if (!TagIs(wave.subchunk2ID, "data"))
    {
        return Refuse(kNoDataChunk, fileName);
    }
    if (!in.U32(wave.subchunk2Size))
    {
        return Refuse(kCutShort, fileName);
    }
    return true;
}

// The data runs to the end of the file, whatever the data chunk's size
// says. The block grows with the bytes actually read, never to a size
// learnt beforehand.
std::vector<unsigned char> ReadToEnd(std::istream& file)
{
    std::vector<unsigned char> data;
    while (file)
    {
        const std::size_t before = data.size();
        data.resize(before + kReadChunkBytes);
        file.read(reinterpret_cast<char*>(data.data() + before), static_cast<std::streamsize>(kReadChunkBytes));
        data.resize(before + static_cast<std::size_t>(file.gcount()));
    }
    return data;
}

bool IsKnownFormat(unsigned short numChannels, unsigned short bitsPerSample)
{
    return (numChannels == 1 || numChannels == 2) && (bitsPerSample == 8 || bitsPerSample == 16);
}
}

void Impl::LoadWav(const std::string&, const std::string& fileName)
{
    std::ifstream file;
    if (!OpenSoundFile(fileName, file))
    {
        Log::Assert(false, "Audio file not found!");
        return;
    }
    FieldReader in(file);
    WAVE wave{};
    if (!ReadHeader(in, fileName, wave))
    {
        return;
    }
    wave.data = ReadToEnd(file);
    if (!IsKnownFormat(wave.numChannels, wave.bitsPerSample))
    {
        Log::Assert(false, "Unknown format!");
    }
}

Audio* CreateAudio()
{
    return new AudioImpl();
}

AudioImpl::AudioImpl()
{
    Global::impl.muted = false;
}

AudioImpl::~AudioImpl() = default;

void AudioImpl::AddSound(const std::string& aSoundName, const std::string& aSoundFile)
{
    if (!HasWavExtension(aSoundFile))
    {
        Log::Assert(false, "Unknown audio file extension!");
        return;
    }
    Global::impl.LoadWav(aSoundName, aSoundFile);
}

void AudioImpl::Play(const std::string&) {}

bool AudioImpl::IsMuted() const
{
    return Global::impl.muted;
}

void AudioImpl::SetDopplerFactor(float) {}

void AudioImpl::SetDopplerVelocity(float) {}

void AudioImpl::SetGain(float) {}

void AudioImpl::SetMute(bool mute)
{
    Global::impl.muted = mute;
}

void AudioImpl::Reload(const std::string&) {}
