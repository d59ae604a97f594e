#pragma once
// The text to show for a caught exception.
#include <exception>
#include <string>

namespace quentiva {

// The exception's own message, or `unknown` when it is not a std::exception.
inline std::string ErrorMessage(const std::exception_ptr& error, const std::string& unknown) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return unknown;
    }
}

}  // namespace quentiva
