// The test process's environment. setenv may move the environment while a getenv beside it
// reads it, so a test changes it only while no other thread of the process runs: before it
// starts a server of its own, and after that server has stopped. Programs the test starts
// are processes of their own and do not count.
#pragma once

#include <optional>
#include <string>

namespace vexa::test {

// Sets `name` to `value`, or removes it for none; throws std::runtime_error when it cannot.
void SetEnvironment(const char* name, const std::optional<std::string>& value);

// Sets a variable for the life of the object and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vexa::test
