#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>

#include "PrivateSessionBus.h"
#include "ScopedEnvironmentVariable.h"
#include "Subprocess.h"

namespace vmp::test {

// The desktop's Secret Service as a user's session has it: gnome-keyring on a
// private session bus with an unlocked login keyring in a throw-away data
// folder. From start() until destruction the environment points at both.
// Test thread.
class SecretServiceKeyring {
  public:
    SecretServiceKeyring() = default;
    ~SecretServiceKeyring();
    SecretServiceKeyring(const SecretServiceKeyring&) = delete;
    SecretServiceKeyring& operator=(const SecretServiceKeyring&) = delete;

    ::testing::AssertionResult start();

  private:
    bool ownsSecretsName() const;

    PrivateSessionBus bus_;
    juce::File folder_;
    std::unique_ptr<ScopedEnvironmentVariable> dataHome_;
    std::unique_ptr<ScopedEnvironmentVariable> runtimeDir_;
    Subprocess daemon_;
};

}  // namespace vmp::test
