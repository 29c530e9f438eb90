/*
 * Synthesizes the program's built-in sounds as mono float samples at kSynthSampleRate. Each
 * generator makes a silent buffer of fixed length and adds bells, swept tones or filtered noise
 * into it. It then ramps both ends with Fade() and scales the buffer with Normalize() so that its
 * loudest sample reaches a set peak. SynthesizeSound() picks the generator by enum value.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {
constexpr double kRate = kSynthSampleRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<float>;

Samples Silence(double seconds) {
    // The length is seconds * kRate, truncated toward zero.
    return Samples(static_cast<size_t>(seconds * kRate), 0.0f);
}

double Time(size_t i) {
    return static_cast<double>(i) / kRate;
}

// Raised-cosine ramps at both ends; the last sample is exactly zero.
void Fade(Samples& samples, double attack, double release) {
    const size_t n = samples.size();
    const auto in = static_cast<size_t>(attack * kRate);
    // The release is clipped to the buffer's length, so n - 1 - i never goes below zero.
    const auto out = std::min(n, static_cast<size_t>(release * kRate));
    // An attack of 0 gives in == 0, so this loop is skipped and the start is left as it is, as
    // Honk() relies on.
    for (size_t i = 0; i < in && i < n; ++i)
        samples[i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / in));
    // At i == 0 the factor is 0.5 - 0.5 * cos(0) = 0, which is what zeroes the last sample.
    for (size_t i = 0; i < out; ++i)
        samples[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / out));
}

void Normalize(Samples& samples, double peak) {
    float highest = 0.0f;
    for (float s : samples)
        highest = std::max(highest, std::abs(s));
    // An all-silent buffer is left untouched, since dividing by zero would fill it with NaN.
    if (highest > 0.0f)
        for (float& s : samples)
            s *= static_cast<float>(peak / highest);
}

// A struck bell: a few harmonic partials dying away, higher ones faster.
void AddBell(Samples& samples, double start, double hz, double decay, double gain) {
    // Each pair is a ratio and a weight. A partial decays with time constant decay / ratio: with
    // decay 0.2 the fundamental lasts 0.2 s and the third partial about 0.067 s.
    constexpr double kPartials[][2] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}};
    const auto first = static_cast<size_t>(start * kRate);
    // Bells add into whatever is already in the buffer and ring to its end, so overlapping notes
    // sum.
    for (size_t i = first; i < samples.size(); ++i) {
        const double t = Time(i - first);
        // A linear ramp over the first 3 ms keeps the strike from clicking.
        const double strike = std::min(1.0, t / 0.003);
        double value = 0.0;
        for (const auto& [ratio, weight] : kPartials)
            value += weight * std::sin(kTwoPi * hz * ratio * t) * std::exp(-t * ratio / decay);
        samples[i] += static_cast<float>(gain * strike * value);
    }
}

// Fixed seed: every build writes the same bytes.
class Noise {
public:
    double next() {
        // An xorshift step: a state of zero would stay zero, so the seed must be nonzero.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        // The top 53 bits divided by 2^53 give [0, 1), which is then mapped to [-1, 1).
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

Samples Whoosh() {
    constexpr double kLength = 0.8;
    Samples samples = Silence(kLength);
    Noise noise;
    // Band-pass noise whose centre rises and falls with the swell, like air
    // pushed aside by something passing.
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double x = Time(i) / kLength;
        // The centre goes from 350 Hz at the start to 1750 Hz halfway through and back again.
        const double centre = 350.0 + 1400.0 * std::pow(std::sin(std::numbers::pi * x), 2.0);
        // A state-variable filter: f sets the centre, 0.6 is the damping, and band is the
        // band-pass output.
        const double f = 2.0 * std::sin(std::numbers::pi * centre / kRate);
        const double high = noise.next() - low - 0.6 * band;
        band += f * high;
        low += f * band;
        // The swell starts at 0.35, rises to 1 at x = 0.4, then falls along a cosine to 0 at the
        // end.
        const double swell = x < 0.4 ? 0.35 + 0.65 * std::sin(std::numbers::pi / 2 * x / 0.4)
                                     : std::cos(std::numbers::pi / 2 * (x - 0.4) / 0.6);
        samples[i] = static_cast<float>(band * swell);
    }
    Fade(samples, 0.005, 0.05);
    Normalize(samples, 0.6);
    return samples;
}

Samples LiftDing() {
    // The two-note chime of a lift arriving: high, then a third lower.
    Samples samples = Silence(0.75);
    AddBell(samples, 0.0, 1318.5, 0.2, 1.0);
    AddBell(samples, 0.25, 1046.5, 0.22, 1.0);
    Fade(samples, 0.003, 0.08);
    Normalize(samples, 0.6);
    return samples;
}

Samples FallingTone() {
    constexpr double kLength = 0.4;
    Samples samples = Silence(kLength);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double x = Time(i) / kLength;
        // Accumulating the phase, rather than computing sin(2πft), keeps the sweep free of jumps.
        // The frequency falls exponentially from 880 to 330 Hz; at x = 0.5 it is 880 *
        // sqrt(0.375), about 539 Hz.
        phase += kTwoPi * 880.0 * std::pow(330.0 / 880.0, x) / kRate;
        samples[i] =
            static_cast<float>((std::sin(phase) + 0.25 * std::sin(2 * phase)) * (1.0 - 0.4 * x));
    }
    Fade(samples, 0.004, 0.06);
    Normalize(samples, 0.6);
    return samples;
}

Samples Buzz() {
    // Low and soft-edged: odd harmonics rolled off fast, a slight wobble.
    Samples samples = Silence(0.45);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // A 140 Hz tone wobbling ±3 Hz six times a second. Odd harmonics weigh 1 / k^1.6, so k = 3
        // gets about 0.17.
        phase += kTwoPi * (140.0 + 3.0 * std::sin(kTwoPi * 6.0 * Time(i))) / kRate;
        double value = 0.0;
        for (int k = 1; k <= 9; k += 2)
            value += std::sin(k * phase) / std::pow(k, 1.6);
        samples[i] = static_cast<float>(value);
    }
    Fade(samples, 0.015, 0.1);
    Normalize(samples, 0.5);
    return samples;
}

Samples RisingChime() {
    // C, E, G, C: a major arpeggio upwards.
    constexpr double kNotes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    Samples samples = Silence(0.7);
    // The notes start 70 ms apart, at 0, 0.07, 0.14 and 0.21 s.
    for (int n = 0; n < 4; ++n)
        AddBell(samples, 0.07 * n, kNotes[n], 0.16, 1.0);
    Fade(samples, 0.003, 0.08);
    Normalize(samples, 0.6);
    return samples;
}

Samples Blip() {
    Samples samples = Silence(0.12);
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The pitch rises linearly from 660 Hz to 990 Hz over the 0.12 s.
        phase += kTwoPi * (660.0 + 330.0 * Time(i) / 0.12) / kRate;
        samples[i] = static_cast<float>(std::sin(phase));
    }
    Fade(samples, 0.005, 0.07);
    Normalize(samples, 0.5);
    return samples;
}

Samples Honk() {
    // Two nasal honks: a buzzy tone with its harmonics near 900 Hz pushed up,
    // bending up and back down like a squeezed rubber horn.
    constexpr double kHonk = 0.18;
    Samples samples = Silence(0.45);
    for (double start : {0.0, 0.24}) {
        Samples honk = Silence(kHonk);
        double phase = 0.0;
        for (size_t i = 0; i < honk.size(); ++i) {
            // The pitch bends from 250 Hz up to 280 Hz midway and back down.
            const double hz = 250.0 * (1.0 + 0.12 * std::sin(std::numbers::pi * Time(i) / kHonk));
            phase += kTwoPi * hz / kRate;
            double value = 0.0;
            for (int k = 1; k <= 12; ++k) {
                // A Gaussian around 900 Hz: at 250 Hz, harmonic 4 (1000 Hz) gets a gain of about
                // 3.7 and harmonic 3 (750 Hz) about 3.3.
                const double formant = std::exp(-std::pow((k * hz - 900.0) / 300.0, 2.0));
                value += (1.0 + 3.0 * formant) * std::sin(k * phase) / k;
            }
            honk[i] = static_cast<float>(value);
        }
        Fade(honk, 0.008, 0.04);
        const auto first = static_cast<size_t>(start * kRate);
        // The second honk runs from 0.24 to 0.42 s; the bound keeps any honk inside the 0.45 s
        // buffer.
        for (size_t i = 0; i < honk.size() && first + i < samples.size(); ++i)
            samples[first + i] += honk[i];
    }
    // With no attack, only the final 10 ms ramp applies, bringing the summed end to zero.
    Fade(samples, 0.0, 0.01);
    Normalize(samples, 0.6);
    return samples;
}

Samples DefaultDing() {
    Samples samples = Silence(0.45);
    AddBell(samples, 0.0, kDefaultDingHz, 0.15, 1.0);
    Fade(samples, 0.003, 0.08);
    Normalize(samples, 0.5);
    return samples;
}
} // namespace

std::vector<float> SynthesizeSound(SynthSound sound) {
    switch (sound) {
    case SynthSound::Whoosh:
        return Whoosh();
    case SynthSound::LiftDing:
        return LiftDing();
    case SynthSound::FallingTone:
        return FallingTone();
    case SynthSound::Buzz:
        return Buzz();
    case SynthSound::RisingChime:
        return RisingChime();
    case SynthSound::Blip:
        return Blip();
    case SynthSound::Honk:
        return Honk();
    case SynthSound::DefaultDing:
        return DefaultDing();
    }
    // Reached only for a value outside the listed enumerators, which gets an empty buffer.
    return {};
}
