#pragma once

// Long pointer tracks for the automatic zoom analysis and a digest of what it makes of them, shared by
// the analysis tests and the benchmark (no test framework here): a change that is meant to make the
// analysis faster must leave the digest of every track as it was.

#include "app/model/recording/CursorRecording.h"
#include "app/model/timeline/ZoomSpan.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestrovane::test {

// A small generator of its own, so that the tracks are the same on every standard library.
class TrackRandom {
public:
    explicit TrackRandom(unsigned seed)
        : m_seed(seed)
    {
    }

    // Uniform in [0, 1].
    double next()
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return static_cast<double>((m_seed >> 8) & 0xffff) / 65535.0;
    }

private:
    unsigned m_seed;
};

// An hour of pointer track at 120 samples a second: the pointer glides between places on the screen and
// clicks once it arrives, every few seconds, sometimes twice in quick succession. With `drags`, one
// glide in four is made with the button held, as when moving a window or selecting text.
inline CursorRecording glidingHour(bool drags)
{
    constexpr double rate = 120;
    constexpr double seconds = 3600;
    std::vector<CursorSample> samples;
    samples.reserve(static_cast<std::size_t>(seconds * rate) + 1);
    Point from { 0.5, 0.5 };
    Point to { 0.5, 0.5 };
    double legStart = 0;
    double legLength = 4;
    bool dragging = false;
    TrackRandom random(12345);
    for (std::size_t index = 0; index <= static_cast<std::size_t>(seconds * rate); ++index) {
        double time = index / rate;
        if (time >= legStart + legLength) {
            from = to;
            to = { 0.05 + 0.9 * random.next(), 0.05 + 0.9 * random.next() };
            legStart = time;
            legLength = 2 + 10 * random.next();
            dragging = drags && random.next() < 0.25;
        }
        double progress = std::min((time - legStart) / 0.8, 1.0);
        double eased = progress * progress * (3 - 2 * progress);
        CursorSample sample;
        sample.timestamp = time;
        sample.x = from.x + (to.x - from.x) * eased;
        sample.y = from.y + (to.y - from.y) * eased;
        double sinceArrival = time - legStart - 1.0;
        sample.isPressed = (sinceArrival >= 0 && sinceArrival < 0.1) || (legLength > 9 && sinceArrival >= 0.4 && sinceArrival < 0.5)
            || (dragging && progress < 1);
        samples.push_back(sample);
    }
    return CursorRecording(rate, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
}

// A pointer that never settles, at 120 samples a second: it wanders in wobbling curves, darts across the
// screen now and then, hovers with a tremor near where it clicks, clicks in bursts, and drags for long
// and short stretches, so that the follow camera has something to chase nearly all the time.
inline CursorRecording restlessTrack(double seconds)
{
    constexpr double rate = 120;
    const auto count = static_cast<std::size_t>(seconds * rate) + 1;
    std::vector<CursorSample> samples;
    samples.reserve(count);
    TrackRandom random(4242);
    Point position { 0.5, 0.5 };
    Point velocity { 0, 0 };
    double nextEvent = 0.5;
    double pressedUntil = -1;
    double hoverUntil = -1;
    double phase = 0;
    for (std::size_t index = 0; index < count; ++index) {
        double time = index / rate;
        if (time >= nextEvent) {
            double kind = random.next();
            if (kind < 0.15) {
                // A dart: a jump of most of the screen within a few samples.
                velocity = { (random.next() - 0.5) * 6, (random.next() - 0.5) * 6 };
            } else if (kind < 0.55) {
                // A click or a burst of them while the pointer trembles in place.
                hoverUntil = time + 0.3 + random.next();
                pressedUntil = time + 0.05 + 0.05 * random.next();
            } else if (kind < 0.75) {
                // A drag, short or long.
                pressedUntil = time + 0.3 + 3 * random.next();
                velocity = { (random.next() - 0.5) * 0.8, (random.next() - 0.5) * 0.8 };
            } else {
                velocity = { (random.next() - 0.5) * 0.6, (random.next() - 0.5) * 0.6 };
            }
            nextEvent = time + 0.2 + 1.8 * random.next();
        }
        bool hovering = time < hoverUntil;
        phase += 2 * M_PI * (0.7 + 0.6 * random.next()) / rate;
        Point wobble { 0.02 * std::sin(phase), 0.015 * std::cos(1.7 * phase) };
        Point tremor { (random.next() - 0.5) * 0.003, (random.next() - 0.5) * 0.003 };
        Point step = hovering ? tremor : Point { velocity.x / rate + wobble.x / rate * 6 + tremor.x, velocity.y / rate + wobble.y / rate * 6 + tremor.y };
        position = { position.x + step.x, position.y + step.y };
        // The pointer bounces off the screen's edges.
        if (position.x < 0.01 || position.x > 0.99) {
            velocity.x = -velocity.x;
            position.x = std::clamp(position.x, 0.01, 0.99);
        }
        if (position.y < 0.01 || position.y > 0.99) {
            velocity.y = -velocity.y;
            position.y = std::clamp(position.y, 0.01, 0.99);
        }
        velocity = { velocity.x * 0.995, velocity.y * 0.995 };
        // A repeated click within a hover.
        if (hovering && time >= pressedUntil + 0.15 && random.next() < 0.02)
            pressedUntil = time + 0.06;
        CursorSample sample;
        sample.timestamp = time;
        sample.x = position.x;
        sample.y = position.y;
        sample.isPressed = time < pressedUntil;
        samples.push_back(sample);
    }
    return CursorRecording(rate, { 2560, 1440 }, { 2560, 1440 }, std::nullopt, std::move(samples));
}

// A 64-bit FNV-1a digest of every span as stored (bounds, level, mode, click targets, focus regions,
// camera plan, follow path and their versions), in order, without the spans' random ids. Stored numbers
// are written exactly (the shortest text that reads back as the same double), so any changed bit shows.
inline std::uint64_t zoomSpansFingerprint(const std::vector<ZoomSpan>& spans)
{
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const std::string& text) {
        for (unsigned char byte : text) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    };
    for (const auto& span : spans) {
        auto json = ZoomSpan::encode(span);
        json.erase("id");
        add(json.dump());
        add("\n");
    }
    return hash;
}

}
