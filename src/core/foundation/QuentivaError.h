#pragma once
#include <stdexcept>
#include <string>

namespace quentiva {

// Every error a user must see carries the system's own message text.
class EQuentivaError : public std::runtime_error {
public:
    explicit EQuentivaError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace quentiva
