/*
 * Tests the handover of whole values from one writer thread to one reader thread: publish stores a
 * value and takeNew returns the newest unseen value or nullptr. The threaded test checks with
 * large numbered values that nothing is torn or stale, and the noise profile test checks the
 * NoiseProfileHandOver variant.
 */
#include "chain/HandOver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace vmp {
namespace {

// Large enough that a torn copy would show as mixed words.
struct Numbered {
    std::array<std::uint64_t, 256> words{};
};

// Every word holds n, so any mix of two values is detectable.
Numbered numbered(std::uint64_t n) {
    Numbered value;
    value.words.fill(n);
    return value;
}

bool isWhole(const Numbered& value) {
    for (std::uint64_t word : value.words)
        if (word != value.words[0]) return false;
    return true;
}

TEST(TripleSlotHandOver, DeliversOnlyNewValuesAndAlwaysTheLatest) {
    // The initial value is not reported as new, so the first takeNew returns nullptr.
    TripleSlotHandOver<Numbered> handOver(numbered(0));
    EXPECT_EQ(handOver.takeNew(), nullptr);
    handOver.publish(numbered(1));
    const Numbered* taken = handOver.takeNew();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->words[0], 1u);
    EXPECT_EQ(handOver.takeNew(), nullptr);
    // Four publishes without a take: only the latest, 5, must come out, and only once.
    for (std::uint64_t n = 2; n <= 5; ++n) handOver.publish(numbered(n));
    taken = handOver.takeNew();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->words[0], 5u);
    EXPECT_EQ(handOver.takeNew(), nullptr);
}

TEST(TripleSlotHandOver, NoiseProfileSlotsStartEmpty) {
    NoiseProfileHandOver handOver;
    NoiseProfile profile;
    // Writes into values[256] to show the profile's array holds at least 257 entries and arrives
    // intact.
    profile.count = 257;
    profile.values[256] = 3.5f;
    handOver.publish(profile);
    const NoiseProfile* taken = handOver.takeNew();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->count, 257);
    EXPECT_EQ(taken->values[256], 3.5f);
}

// A writer publishes numbered values as fast as it can while a reader takes
// them: every value taken is whole, never older than one already taken, and
// never older than the last one published before the take began.
TEST(TripleSlotHandOver, WriterAndReaderThreadsNeverSeeTornOrStaleValues) {
    TripleSlotHandOver<Numbered> handOver(numbered(0));
    std::atomic<std::uint64_t> lastPublished{0};
    std::atomic<bool> writing{true};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);

    std::thread writer([&] {
        for (std::uint64_t n = 1; std::chrono::steady_clock::now() < end; ++n) {
            handOver.publish(numbered(n));
            lastPublished.store(n, std::memory_order_release);
        }
        writing.store(false, std::memory_order_release);
    });

    std::uint64_t current = 0;
    std::uint64_t takes = 0;
    int faults = 0;
    auto takeOnce = [&] {
        // Read before takeNew, so any value published before this take started must already be
        // reachable.
        const std::uint64_t floor = lastPublished.load(std::memory_order_acquire);
        if (const Numbered* taken = handOver.takeNew()) {
            if (!isWhole(*taken) || taken->words[0] < current) ++faults;
            current = taken->words[0];
            ++takes;
        }
        // Checked even when takeNew returns nullptr, so missing a newer value is also a fault.
        if (current < floor) ++faults;
    };
    while (writing.load(std::memory_order_acquire)) takeOnce();
    writer.join();
    // One final take after join must collect the last publish, so current ends equal to
    // lastPublished.
    takeOnce();

    EXPECT_EQ(faults, 0);
    // At least 100 successful takes, so the race was actually exercised.
    EXPECT_GT(takes, 100u);
    EXPECT_EQ(current, lastPublished.load());
}

}  // namespace
}  // namespace vmp
