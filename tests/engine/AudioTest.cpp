/*
 * Builds WAV files byte by byte, hands them to the engine's audio object and compares the log
 * lines that adding them produces. A test describes a header, WavFile turns it into bytes,
 * AddBytes writes those to the test's own directory, and Add captures what AddSound logs. A failed
 * engine assertion appears here as a logged line and the call returns, so one test can run through
 * many bad files. The last test leaves files aside and follows the mute flag across several audio
 * objects.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "AudioImpl.hpp"
#include "Log.hpp"
#include "RunProgram.hpp"
#include "TestSupport.hpp"

namespace
{
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The fields of a WAV file's 44-byte header, written little-endian in order.
struct WavHeader
{
    // The defaults describe a valid 16-bit stereo file, so a test changes just the field it is
    // about. The two derived fields, byte rate and block alignment, are absent here because
    // WavFile computes them.
    std::string chunkID = "RIFF";
    // Counts the header bytes that follow this field, 44 - 8 = 36; WavFile adds the samples and
    // the trailing bytes. An extension of the format chunk is not added.
    std::uint32_t chunkSize = 36;
    std::string format = "WAVE";
    std::string subchunk1ID = "fmt ";
    std::uint32_t subchunk1Size = 16;
    std::uint16_t audioFormat = 1;
    std::uint16_t numChannels = 2;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    // An extended format chunk's extra bytes, between the format and data chunks.
    std::string formatExtension;
    std::string subchunk2ID = "data";
    // Zero means that WavFile fills in the real sample length; another value is written as it
    // stands, which lets a test claim a false length.
    std::uint32_t subchunk2Size = 0;
};

// Writes the low `size` bytes of the value, lowest first, whatever the byte order of the machine.
// For example, 44100 is 0xAC44, so four bytes come out as 44 AC 00 00. Higher bytes are dropped
// when the size is 2.
void Append(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes += static_cast<char>(value >> (8 * i) & 0xff);
    }
}

// The header, then the samples, then whatever trails them.
std::string WavFile(const WavHeader& h, const std::string& samples = std::string(8, '\x7f'),
                    const std::string& trailing = "")
{
    // Bytes for one sample in all channels: 2 * 16 / 8 = 4 for 16-bit stereo, which makes the byte
    // rate below 44100 * 4 = 176400.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(h.numChannels * h.bitsPerSample / 8);
    std::string bytes = h.chunkID;
    Append(bytes, h.chunkSize + static_cast<std::uint32_t>(samples.size() + trailing.size()), 4);
    bytes += h.format + h.subchunk1ID;
    Append(bytes, h.subchunk1Size, 4);
    Append(bytes, h.audioFormat, 2);
    Append(bytes, h.numChannels, 2);
    Append(bytes, h.sampleRate, 4);
    Append(bytes, h.sampleRate * blockAlign, 4);
    Append(bytes, blockAlign, 2);
    Append(bytes, h.bitsPerSample, 2);
    bytes += h.formatExtension + h.subchunk2ID;
    // Trailing bytes are left out of this length, so a chunk placed after the samples lies outside
    // what the header declares as data.
    Append(bytes, h.subchunk2Size != 0 ? h.subchunk2Size : static_cast<std::uint32_t>(samples.size()), 4);
    return bytes + samples + trailing;
}

WavHeader Format(std::uint16_t numChannels, std::uint16_t bitsPerSample)
{
    WavHeader header;
    header.numChannels = numChannels;
    header.bitsPerSample = bitsPerSample;
    return header;
}

class AudioTest : public testing::Test
{
protected:
    // A fresh directory for each test lets the tests reuse names such as sound.wav without meeting
    // each other's files.
    void SetUp() override { directory = trovtest::MakeTempDir(); }
    void TearDown() override { fs::remove_all(directory); }

    std::string Path(const std::string& name) const { return directory + "/" + name; }

    // What adding the sound reports.
    Lines Add(const std::string& file) const
    {
        // The capture must exist before the call and lasts only for this one, so the lines
        // returned belong to a single AddSound.
        Log::Capture capture;
        audio->AddSound("sound", file);
        return capture.Lines();
    }

    // Overwrites the file of that name, so a loop of cases can go on using sound.wav.
    Lines AddBytes(const std::string& bytes, const std::string& name = "sound.wav") const
    {
        trovtest::WriteText(Path(name), bytes);
        return Add(Path(name));
    }

    std::string directory;
    std::unique_ptr<Audio> audio{CreateAudio()};
};

// Success is silent: a sound that is accepted logs nothing.
const Lines kFine = {};
const Lines kUnknownFormat = {"Assertion failed: Unknown format!"};

TEST_F(AudioTest, UsableAndUnknownSampleFormats)
{
    WavHeader extended;
    // Size 18 matches the two extra bytes below, so the file is consistent in itself; the expected
    // report shows that a format chunk of another size than 16 is refused all the same.
    extended.subchunk1Size = 18;
    extended.formatExtension = std::string(2, '\0');
    WavHeader claimsMore;
    claimsMore.subchunk2Size = 0xffffffff;
    struct Case
    {
        const char* what;
        std::string bytes;
        Lines reports;
    };
    // The accepted formats are 8 or 16 bits in one or two channels. Strings with embedded zero
    // bytes are given an explicit length, as with the 12-byte LIST chunk, because a plain literal
    // would end at its first zero.
    const Case cases[] = {
        {"16-bit stereo", WavFile(Format(2, 16)), kFine},
        {"16-bit mono", WavFile(Format(1, 16)), kFine},
        {"8-bit stereo", WavFile(Format(2, 8)), kFine},
        {"8-bit mono", WavFile(Format(1, 8)), kFine},
        {"no samples", WavFile(Format(2, 16), ""), kFine},
        {"a chunk after the data counts as samples", WavFile(Format(2, 16), "abcd", std::string("LIST\x04\0\0\0INFO", 12)), kFine},
        {"the data length is not taken from the data chunk", WavFile(claimsMore), kFine},
        {"samples across several reads", WavFile(Format(1, 8), std::string(200000, '\x80')), kFine},
        {"24-bit mono", WavFile(Format(1, 24)), kUnknownFormat},
        {"16-bit in 6 channels", WavFile(Format(6, 16)), kUnknownFormat},
        {"no channels", WavFile(Format(0, 16)), kUnknownFormat},
        {"an 18-byte format chunk", WavFile(extended),
         {Path("sound.wav") + " does not contain PCM audio data!",
          "Assertion failed: Audio file doesn't contain PCM audio data!"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.reports, AddBytes(c.bytes)) << c.what;
    }
}

// Each damaged field is tested once it is read; a file cut before it ends
// inside the header and is refused as such, whatever follows.
TEST_F(AudioTest, DamagedFieldsAndFilesCutAtEveryLengthOfTheHeader)
{
    const std::string file = Path("sound.wav");
    // The order matters: the line that names the file comes before the assertion that follows from
    // it.
    const Lines notWav = {file + " is not a valid .wav file!", "Assertion failed: Audio file corrupted!"};
    struct Case
    {
        const char* what;
        WavHeader header;
        // Number of bytes a file needs before the damage is reported. The compressed case has 22:
        // cut at 21 bytes it ends inside the header, from 22 on the format is refused. An
        // unsupported bit depth has 44, since it is judged only after the whole header has been
        // read.
        std::size_t fieldEnd;
        Lines reports;
    };
    std::vector<Case> cases = {
        {"a sound file", Format(2, 16), 44, kFine},
        {"24 bits", Format(1, 24), 44, kUnknownFormat},
    };
    // Starts from a valid header each time, so the one damaged field alone explains the report.
    const auto damaged = [&](const char* what, std::size_t fieldEnd, Lines reports, auto damage) {
        WavHeader header;
        damage(header);
        cases.push_back({what, header, fieldEnd, reports});
    };
    damaged("RIFF, one byte off", 4, notWav, [](WavHeader& h) { h.chunkID = "RIFX"; });
    damaged("RIFF, all bytes off", 4, notWav, [](WavHeader& h) { h.chunkID = "riff"; });
    damaged("WAVE", 12, notWav, [](WavHeader& h) { h.format = "WAVf"; });
    // The explicit length 4 keeps the zero byte; without it the header would be a byte short and
    // the later offsets would shift.
    damaged("fmt", 16, notWav, [](WavHeader& h) { h.subchunk1ID = std::string("fmt\0", 4); });
    damaged("format chunk size", 20,
            {file + " does not contain PCM audio data!",
             "Assertion failed: Audio file doesn't contain PCM audio data!"},
            [](WavHeader& h) { h.subchunk1Size = 40; });
    damaged("compressed", 22,
            {file + " does not contain uncompressed PCM audio data!",
             "Assertion failed: Audio file doesn't contain uncompressed PCM audio data!"},
            [](WavHeader& h) { h.audioFormat = 3; });
    // A missing data chunk gives one line and no assertion.
    damaged("data", 40, {file + " does not contain data chunk!"}, [](WavHeader& h) { h.subchunk2ID = "fact"; });

    const Lines cut = {file + " ends inside its .wav header!"};
    for (const Case& c : cases)
    {
        const std::string bytes = WavFile(c.header, "");
        // The fieldEnd offsets hold only for a plain header of 44 bytes without samples.
        ASSERT_EQ(44u, bytes.size());
        for (std::size_t length = 0; length <= bytes.size(); ++length)
        {
            EXPECT_EQ(length < c.fieldEnd ? cut : c.reports, AddBytes(bytes.substr(0, length)))
                << c.what << ", cut at " << length;
        }
    }
}

TEST_F(AudioTest, OnlyWavAndWAVNamesAreRead)
{
    const std::string sound = WavFile(Format(2, 16));
    const Lines extension = {"Assertion failed: Unknown audio file extension!"};
    EXPECT_EQ(kFine, AddBytes(sound, "upper.WAV"));
    EXPECT_EQ(kFine, AddBytes(sound, "nodot-wav"));
    EXPECT_EQ(extension, AddBytes(sound, "mixed.Wav"));
    EXPECT_EQ(extension, AddBytes(sound, "sound.ogg"));
    // A name shorter than three characters must be refused too. Neither this nor the empty name
    // gives the not-found report, so the extension is tested before the file is opened.
    EXPECT_EQ(extension, Add("av"));
    EXPECT_EQ(extension, Add(""));
}

TEST_F(AudioTest, WhatCannotBeOpenedIsNotFound)
{
    const Lines notFound = {"Assertion failed: Audio file not found!"};
    fs::create_directory(Path("folder.wav"));
    // The link has an accepted name but leads to a device whose data never ends. Removing the
    // directory later deletes the link, not its target.
    fs::create_symlink("/dev/zero", Path("zero.wav"));
    ASSERT_EQ(0, mkfifo(Path("pipe.wav").c_str(), 0600));
    // Neither a directory, a device nor a pipe is read: a pipe would wait
    // for a writer.
    for (const char* name : {"missing.wav", "folder.wav", "zero.wav", "pipe.wav"})
    {
        EXPECT_EQ(notFound, Add(Path(name))) << name;
    }
    // Permissions do not bind the superuser.
    if (geteuid() != 0)
    {
        trovtest::WriteText(Path("locked.wav"), WavFile(Format(2, 16)));
        // Access is taken away only after the content is written. The file can still be removed,
        // since that depends on the directory's permissions.
        chmod(Path("locked.wav").c_str(), 0);
        EXPECT_EQ(notFound, Add(Path("locked.wav")));
    }
}

TEST_F(AudioTest, OneMuteFlagIsSharedAndANewObjectClearsIt)
{
    const std::unique_ptr<Audio> other(CreateAudio());
    EXPECT_FALSE(audio->IsMuted());
    audio->SetMute(true);
    EXPECT_TRUE(other->IsMuted());
    // None of the calls up to the next check may touch the mute flag, not even playing a sound
    // this test never added or reloading a file it never wrote.
    audio->SetDopplerFactor(2);
    audio->SetDopplerVelocity(340);
    audio->SetGain(0.5f);
    audio->Play("sound");
    AudioImpl::Reload(Path("sound.wav"));
    EXPECT_TRUE(audio->IsMuted());

    other->SetMute(false);
    EXPECT_FALSE(audio->IsMuted());
    audio->SetMute(true);
    // Creating an object is itself what clears the flag, also for the objects that already exist.
    const std::unique_ptr<Audio> third(CreateAudio());
    EXPECT_FALSE(audio->IsMuted());
    EXPECT_FALSE(third->IsMuted());
}
}
