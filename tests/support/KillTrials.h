#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

namespace vmp::test {

// Kills a process that saves a file over and over at random moments, as a
// power cut or a crash would, and asks after each kill whether the file is
// still whole. The saving runs in a child forked from the test, which dies
// with SIGKILL and never returns here. Linux, test thread.
inline ::testing::AssertionResult survivesKillsWhileSaving(int trials, const std::function<void(int round)>& save,
                                                           const std::function<bool()>& fileIsWhole) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> pauseMicroseconds(200, 20000);
    for (int trial = 0; trial < trials; ++trial) {
        const pid_t child = fork();
        if (child < 0) return ::testing::AssertionFailure() << "fork failed";
        if (child == 0) {
            for (int round = 0;; ++round) save(round);
        }
        usleep(static_cast<useconds_t>(pauseMicroseconds(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        if (!fileIsWhole()) return ::testing::AssertionFailure() << "cut or empty after kill " << trial + 1;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vmp::test
