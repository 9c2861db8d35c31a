// The program's exception types. Expected failures return success flags or codes; the
// silent abort ends a command or a start-up mode without a message, and out of memory
// is the one allocation failure every owner must survive.
#pragma once

#include <stdexcept>
#include <string>

namespace mv {

// Ends the running command without a message; caught where a command or start-up mode ends.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

class EOutOfMemory : public std::runtime_error {
public:
    EOutOfMemory() : std::runtime_error("Out of memory") {}
};

// File stream errors (cannot open, create, read or write), carrying the message shown.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const std::string& msg) : std::runtime_error(msg) {}
};

}  // namespace mv
