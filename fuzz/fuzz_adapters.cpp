// Arbitrary bytes as the buffer an IP Helper module hands back, walked by WriteAdapterBlocks.
// The records' Next fields are absolute pointers, so the input also says how to patch them: into
// record starts of the buffer (chains, loops), to any offset near it (misaligned, just outside, before
// it), null, or left as the raw bytes. The walk must read only inside the buffer and must end.
// An input that starts with "OVERLAP:" is a lying module's large buffer instead: records every few
// bytes, each linked to the next (see overlapping below); the walk must stay within the records that fit
// in the buffer side by side.

#include "inspect/adapters.h"
#include "fuzz/invariant.h"
#include "platform/iphlpapi.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using wenlo::fuzz::check;
using wenlo::platform::IP_ADAPTER_INFO;

namespace {

constexpr std::size_t kRecord = sizeof(IP_ADAPTER_INFO);
constexpr std::size_t kMaxRecords = 8;

constexpr char kOverlap[] = "OVERLAP:";
constexpr std::size_t kOverlapHeader = sizeof kOverlap - 1 + 7;
constexpr std::size_t kMaxOverlapBuffer = 1 << 20;

// Exactly size bytes (malloc alignment suits the record), so that any read past the end is caught.
std::unique_ptr<unsigned char, decltype(&std::free)> exactBuffer(std::size_t size) {
    std::unique_ptr<unsigned char, decltype(&std::free)> buffer(
        static_cast<unsigned char*>(std::malloc(size ? size : 1)), &std::free);
    std::memset(buffer.get(), 0, size);
    return buffer;
}

// The walk over a buffer: only inside it, no more records than fit in it side by side, whole blocks.
void walk(const unsigned char* buffer, std::size_t bufferSize) {
    std::size_t lines = 0;
    const std::size_t written = wenlo::WriteAdapterBlocks(buffer, bufferSize, [&](const std::string& line) {
        check(line.find('\0') == std::string::npos, "a line holds a zero byte");
        ++lines;
    });
    check(written <= bufferSize / kRecord, "more records written than the buffer holds side by side");
    check(lines >= 9 * written && lines <= 13 * written, "a block has a wrong number of lines");
    check(bufferSize < kRecord || written >= 1, "the first record was not written");
}

// After "OVERLAP:": the buffer's size (4 bytes, little-endian, up to 1 MiB), the distance between records
// in units of 8 bytes (2 bytes, at least 1), whether the last record links back to the first (1 byte),
// then the bytes the buffer holds before the links are written.
void overlapping(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* h = data + sizeof kOverlap - 1;
    const std::size_t bufferSize =
        (std::size_t{h[0]} | std::size_t{h[1]} << 8 | std::size_t{h[2]} << 16 | std::size_t{h[3]} << 24) %
        (kMaxOverlapBuffer + 1);
    const std::size_t stride = 8 * std::max<std::size_t>(1, std::size_t{h[4]} | std::size_t{h[5]} << 8);
    const bool loop = h[6] & 1;
    auto buffer = exactBuffer(bufferSize);
    std::memcpy(buffer.get(), data + kOverlapHeader, std::min(size - kOverlapHeader, bufferSize));
    const auto base = reinterpret_cast<std::uintptr_t>(buffer.get());
    for (std::size_t at = 0; at + kRecord <= bufferSize; at += stride) {
        const bool last = at + stride + kRecord > bufferSize;
        const std::uintptr_t next = last ? (loop ? base : 0) : base + at + stride;
        std::memcpy(buffer.get() + at + offsetof(IP_ADAPTER_INFO, Next), &next, sizeof next);
    }
    walk(buffer.get(), bufferSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= kOverlapHeader && std::memcmp(data, kOverlap, sizeof kOverlap - 1) == 0) {
        overlapping(data, size);
        return 0;
    }
    FuzzedDataProvider in(data, size);
    // Often whole records, sometimes a ragged size, so that the last record may be cut off.
    const std::size_t records = in.ConsumeIntegralInRange<std::size_t>(0, kMaxRecords);
    const std::size_t ragged = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, kRecord - 1) : 0;
    const std::size_t bufferSize = records * kRecord + ragged;
    const std::size_t slots = bufferSize / kRecord;

    auto buffer = exactBuffer(bufferSize);
    struct Patch {
        std::size_t at; // where the pointer goes
        std::uint8_t how;
        std::int64_t value;
    };
    std::vector<Patch> patches;
    for (std::size_t i = 0; i < slots; ++i)
        patches.push_back({i * kRecord, in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::int64_t>()});
    const std::vector<std::uint8_t> body = in.ConsumeRemainingBytes<std::uint8_t>();
    if (!body.empty())
        std::memcpy(buffer.get(), body.data(), std::min(body.size(), bufferSize));

    const auto base = reinterpret_cast<std::uintptr_t>(buffer.get());
    for (const Patch& p : patches) {
        std::uintptr_t next = 0;
        switch (p.how % 5) {
        case 0: // the raw bytes stay
            continue;
        case 1: // end of the list
            next = 0;
            break;
        case 2: // another record start (or this one)
            next = base + static_cast<std::uint64_t>(p.value) % slots * kRecord;
            break;
        case 3: // anywhere from a little before the buffer to a little after it
            next = base + static_cast<std::uintptr_t>(static_cast<std::int64_t>(p.value % (bufferSize + 2 * kRecord)) -
                                                      static_cast<std::int64_t>(kRecord));
            break;
        default: // any value at all
            next = static_cast<std::uintptr_t>(p.value);
            break;
        }
        std::memcpy(buffer.get() + p.at + offsetof(IP_ADAPTER_INFO, Next), &next, sizeof next);
    }

    walk(buffer.get(), bufferSize);
    return 0;
}
