// The outcome of a kernel operation that can fail: ok, or a message saying what went wrong.
#pragma once

#include <string>
#include <utility>

namespace kycore {

struct Result {
    bool ok = true;
    std::string error;

    static Result success() { return {}; }
    static Result failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

}  // namespace kycore
