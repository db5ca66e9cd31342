/*
 * Turns a WAV file into samples and measures them by counting waves: read_wav yields the sound,
 * sound_runs cuts it at silences, and tones_of splits one run by pitch. Positions are sample
 * indices, fractional inside tones_of, until ms_of makes them time. A refused file leaves the rate
 * at 0, and ms_of divides by it, so lengths mean something only once the rate is checked.
 */
#include "wav_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Unsigned bytes keep a high one from sign-extending; the top one is widened first because
// shifting it by 24 could overflow an int. Bytes 80 BB 00 00 give 48000.
std::uint32_t u32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
std::uint16_t u16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

}  // namespace

wav_sound read_wav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    wav_sound w;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return w;
    bool mono16 = false;
    int rate = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(&bytes[at + 4]);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            mono16 = u16(&bytes[body]) == 1 && u16(&bytes[body + 2]) == 1 && u16(&bytes[body + 14]) == 16;
            rate = static_cast<int>(u32(&bytes[body + 4]));
        } else if (id == "data") {
            // The length in the header may be a placeholder: read to the end.
            const std::size_t n = (bytes.size() - body) / 2;
            w.samples.resize(n);
            for (std::size_t i = 0; i < n; ++i) w.samples[i] = static_cast<std::int16_t>(u16(&bytes[body + 2 * i]));
            // The scan ends here, so a format chunk counts only if it comes before the data.
            break;
        }
        // Chunks are padded to even length: a body of 5 bytes is followed by one filler byte.
        at = body + size + (size & 1);
    }
    if (mono16) w.rate = rate;
    return w;
}

std::vector<sound_run> sound_runs(const wav_sound& w) {
    std::vector<sound_run> runs;
    // At 48000 Hz this is 48: a gap of 47 zeros is bridged, one of 48 starts a new run.
    const long join = w.rate / 1000;
    const long n = static_cast<long>(w.samples.size());
    for (long i = 0; i < n; ++i) {
        if (w.samples[i] == 0) continue;
        if (!runs.empty() && i - runs.back().end < join)
            runs.back().end = i + 1;
        else
            runs.push_back({i, i + 1});
    }
    return runs;
}

std::vector<steady_tone> tones_of(const wav_sound& w, const sound_run& run) {
    // Rising zero crossings, at sub-sample precision.
    std::vector<double> rises;
    for (long i = run.first + 1; i < run.end; ++i) {
        const int a = w.samples[i - 1], b = w.samples[i];
        // A straight line between the samples places the crossing: -100 at index 10 and 300 at 11
        // give 10.25. A sample of exactly 0 counts once, as the next pair does not start below
        // zero.
        if (a < 0 && b >= 0) rises.push_back(i - 1 + static_cast<double>(-a) / (b - a));
    }
    // Periods of one length (within 1 %) make a tone; a period that fits
    // neither neighbour is the one in which the pitch changed.
    struct stretch {
        std::size_t from, to;  // crossing indices, to > from
    };
    std::vector<stretch> stretches;
    for (std::size_t k = 1; k < rises.size(); ++k) {
        const double period = rises[k] - rises[k - 1];
        if (!stretches.empty()) {
            stretch& s = stretches.back();
            const double mean = (rises[s.to] - rises[s.from]) / static_cast<double>(s.to - s.from);
            if (std::abs(period - mean) <= 0.01 * mean && s.to == k - 1) {
                s.to = k;
                continue;
            }
        }
        stretches.push_back({k - 1, k});
    }
    // Fewer than three periods are no tone; this also drops the lone mixed period at a pitch
    // change.
    std::erase_if(stretches, [](const stretch& s) { return s.to - s.from < 3; });

    std::vector<steady_tone> tones;
    std::vector<double> hz;
    for (const stretch& s : stretches)
        hz.push_back(w.rate * static_cast<double>(s.to - s.from) / (rises[s.to] - rises[s.from]));
    // The outer tones reach to the run's edges, so the sound before the first crossing and after
    // the last one counts too.
    double start = run.first;
    for (std::size_t t = 0; t < stretches.size(); ++t) {
        double stop = run.end;
        if (t + 1 < stretches.size()) {
            // From the last crossing of this tone to the first of the next the
            // phase runs on through `periods` whole periods.
            const double a = rises[stretches[t].to], b = rises[stretches[t + 1].from];
            const double periods = static_cast<double>(stretches[t + 1].from - stretches[t].to);
            const double f1 = hz[t] / w.rate, f2 = hz[t + 1] / w.rate;
            // The phase gives f1 times (stop - a) plus f2 times (b - stop) equals periods, solved
            // for stop. With wavelengths of 96 and 60 samples, a = 0, b = 78 and one period
            // between, stop is 48. Nearly equal pitches would divide by almost nothing, hence the
            // midpoint.
            stop = std::abs(f2 - f1) > 1e-9 ? (b * f2 - a * f1 - periods) / (f2 - f1) : (a + b) / 2;
        }
        tones.push_back({hz[t], ms_of(w, stop - start)});
        start = stop;
    }
    return tones;
}

double ms_of(const wav_sound& w, double frames) { return 1000.0 * frames / w.rate; }

int steepest_step(const wav_sound& w, long first, long end) {
    int most = 0;
    for (long i = first + 1; i < end; ++i) most = std::max(most, std::abs(w.samples[i] - w.samples[i - 1]));
    return most;
}

int loudest_sample(const wav_sound& w) {
    int most = 0;
    for (const std::int16_t s : w.samples) most = std::max(most, std::abs(static_cast<int>(s)));
    return most;
}
