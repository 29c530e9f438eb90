// Writes the program's default sound files into the folder given on the
// command line. Run by the build; the sounds themselves are made in SoundSynth.
#include "SoundSynth.h"

#include <sndfile.h>

#include <cstdio>
#include <string>

namespace {
// Pairs the name of a file written into the output folder with the synthesized sound that fills
// it.
struct SoundFile {
    const char* name;
    SynthSound sound;
};

// Each entry becomes one WAV file, so a new sound needs only a line here.
constexpr SoundFile kSoundFiles[] = {
    {"wind.wav", SynthSound::Whoosh},         {"elevator.wav", SynthSound::LiftDing},
    {"fall.wav", SynthSound::FallingTone},    {"wrong.wav", SynthSound::Buzz},
    {"correct.wav", SynthSound::RisingChime}, {"next.wav", SynthSound::Blip},
    {"nose.wav", SynthSound::Honk},
};

// Synthesizes the sound and writes it as a mono 16-bit PCM WAV at kSynthSampleRate, printing any
// failure to stderr and returning false if opening, writing or closing fails.
bool Write(const std::string& path, SynthSound sound) {
    const std::vector<float> samples = SynthesizeSound(sound);
    SF_INFO info{};
    info.samplerate = kSynthSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // No handle exists yet, so the null argument asks for the error of the failed open.
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    // With one channel a frame is one sample, so the frame count returned can be compared with the
    // sample count.
    const bool written = sf_writef_float(file, samples.data(), count) == count;
    if (!written)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(file));
    // The file is closed even after a short write, and a failed close also counts as failure.
    return sf_close(file) == 0 && written;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output-folder\n", argv[0]);
        return 2;
    }
    // Write comes before && ok so that every file is attempted after a failure; the exit status is
    // 1 if any failed.
    bool ok = true;
    for (const SoundFile& file : kSoundFiles)
        ok = Write(std::string(argv[1]) + "/" + file.name, file.sound) && ok;
    return ok ? 0 : 1;
}
